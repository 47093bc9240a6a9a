// A scoped folder of new-mail files made by a test.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include <unistd.h>

#include "tests/message_text.h"

// A file's bytes, all of them; empty when it cannot be read.
inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarnic-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }

  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }

  std::filesystem::path write(const std::string& name, const std::string& bytes) const {
    std::filesystem::path file = path_ / name;
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }

  // A message with padded header labels and a stop line.
  std::filesystem::path message(const std::string& name, const std::string& date,
                                const std::string& subject, const std::string& from) const {
    return write(name, line("Date:", date) + line("Subject:", subject) + line("From:", from) +
                           "X-Mailer: test\n\nbody\n");
  }

  // `count` messages named 0.CNM, 1.CNM and on, each with the date "d", the
  // subject "s" and the sender "f".
  void numbered(int count) const {
    for (int i = 0; i < count; ++i) message(std::to_string(i) + ".CNM", "d", "s", "f");
  }

  static std::string line(const std::string& label, const std::string& value) {
    return padded(label, value) + "\n";
  }

 private:
  std::filesystem::path path_;
};
