#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace halvane::log {

// Opens "halvane.log" in the home directory, emptying it, and sends every
// later line to that file and then to standard output. When the file cannot
// be opened the error is reported and lines go to standard error only.
void Init();

// As Init, with the log file at the given path.
void InitAt(const std::string& path);

// Writes "[INFO] " and then each part followed by one blank, as one line.
void Info(std::initializer_list<std::string_view> parts);

// Writes "[WARNING] " and then each part followed by one blank, as one line.
void Warning(std::initializer_list<std::string_view> parts);

// Writes one message as one line with the date and time prefix. Each line is
// written whole under one lock; a failed write loses the line silently.
void send(std::string_view message);

// The message text of an info or warning line (without date and time).
std::string FormatLine(std::string_view level, std::initializer_list<std::string_view> parts);

}  // namespace halvane::log
