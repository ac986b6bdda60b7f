"""Checks an HTTP Digest answer (RFC 2617, MD5, qop "auth") as a FRITZ!Box does."""
import hashlib
import re


def md5(text):
    return hashlib.md5(text.encode()).hexdigest()


def authorised(header, method, user, password, realm, nonce):
    """True when the Authorization header answers the challenge for this account."""
    if not header.startswith("Digest "):
        return False
    fields = dict(re.findall(r'(\w+)="?([^",]*)"?', header[len("Digest "):]))
    if fields.get("username") != user or fields.get("nonce") != nonce:
        return False
    ha1 = md5(f"{user}:{realm}:{password}")
    ha2 = md5(f"{method}:{fields.get('uri')}")
    want = md5(f"{ha1}:{nonce}:{fields.get('nc')}:{fields.get('cnonce')}:auth:{ha2}")
    return fields.get("qop") == "auth" and fields.get("response") == want
