/*
 * Checks SniffContentType against a table of bodies, with near misses such as a tag name that runs
 * on or is cut off, and at the edge of its 512 byte window.
 */
#include "server/sniff.h"

#include <gtest/gtest.h>

namespace halvane::server {
namespace {

using namespace std::string_literals;

// Bodies with a zero byte carry the s suffix, or the string would end there and "nul" would be
// plain text. The mp4 literal is split because the f of "ftyp" would be read as another hex digit
// of \x14.
TEST(SniffTest, DetectsTypesFromFirstBytes) {
  struct Case {
    std::string body;
    std::string want;
  } cases[] = {
      {"1.26", "text/plain; charset=utf-8"},
      {"{\"version\":\"1.26\"}", "text/plain; charset=utf-8"},
      {"Only POST and GET requests allowed", "text/plain; charset=utf-8"},
      {"\xC3\xA4 utf-8 text\r\n\t\x1B", "text/plain; charset=utf-8"},
      {"<!DOCTYPE html><html>", "text/html; charset=utf-8"},
      {"  \n<HtMl>", "text/html; charset=utf-8"},
      {"<p>x</p>", "text/html; charset=utf-8"},
      {"<!-- c -->", "text/html; charset=utf-8"},
      {"<htmlx>", "text/plain; charset=utf-8"},
      {"<a", "text/plain; charset=utf-8"},
      {" <?xml version=\"1.0\"?>", "text/xml; charset=utf-8"},
      {"%PDF-1.4", "application/pdf"},
      {"\xEF\xBB\xBFtext", "text/plain; charset=utf-8"},
      {"\xFF\xFEt\0"s, "text/plain; charset=utf-16le"},
      {"\x89PNG\r\n\x1A\n\0\0"s, "image/png"},
      {"GIF89a", "image/gif"},
      {"RIFF\x10\0\0\0WEBPVP8 "s, "image/webp"},
      {"\x1F\x8B\x08\0"s, "application/x-gzip"},
      {"PK\x03\x04", "application/zip"},
      {"\0\0\0\x14"
       "ftypmp42\0\0\0\0mp41"s,
       "video/mp4"},
      {"text then \x01 control", "application/octet-stream"},
      {"nul\0"s, "application/octet-stream"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.want, SniffContentType(c.body)) << c.body;
}

TEST(SniffTest, ReadsOnlyTheFirst512Bytes) {
  // At index 512 the control byte is just outside the window; in the next check, at index 511, it
  // is the last byte read.
  EXPECT_EQ("text/plain; charset=utf-8", SniffContentType(std::string(512, 'a') + "\x01"));
  EXPECT_EQ("application/octet-stream", SniffContentType(std::string(511, 'a') + "\x01"));
}

}  // namespace
}  // namespace halvane::server
