// make_demo_passwords DIR: writes the demo password list DIR/KELB3.PWD with
// REPORTS (level 1), PAYROLL (level 2) and EDITOR (level 3), for the demo
// folder that run.sh prepares and for the end-to-end tests. An existing
// list is never overwritten (exit 1).
#include <sys/stat.h>

#include <iostream>
#include <string>

#include "control/passwords.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_demo_passwords DIR\n";
    return 2;
  }
  std::string directory = argv[1];
  if (directory.empty() || directory.back() != '/') directory += '/';
  const std::string path = directory + control::kPasswordFileName;
  struct stat info;
  if (stat(path.c_str(), &info) == 0) {
    std::cerr << "make_demo_passwords: " << path << " exists; nothing written\n";
    return 1;
  }
  control::WritePasswordFile(path, {"REPORTS", "PAYROLL", "EDITOR"});
  return 0;
}
