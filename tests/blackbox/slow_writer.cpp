// A program that writes a file slowly, for the black-box tests of the Windows
// build: Windows shows a file as being written only while a Windows process
// holds it open, so the slow writer has to be one.
//
//   slow_writer <file> <pause in ms> <piece>...
//
// Creates <file>, writes each piece with a pause after it, prints "written"
// and keeps the file open until a line (or the end) arrives on standard input.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: slow_writer <file> <pause in ms> <piece>...\n";
    return 2;
  }
  std::FILE* file = std::fopen(argv[1], "wb");
  if (file == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  const auto pause = std::chrono::milliseconds(std::atoi(argv[2]));
  for (int i = 3; i < argc; ++i) {
    std::string piece = argv[i];
    if (std::fwrite(piece.data(), 1, piece.size(), file) != piece.size() || std::fflush(file) != 0) {
      std::perror(argv[1]);
      return 1;
    }
    std::this_thread::sleep_for(pause);
  }
  std::cout << "written" << std::endl;
  std::string line;
  std::getline(std::cin, line);
  return std::fclose(file) == 0 ? 0 : 1;
}
