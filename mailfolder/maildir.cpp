#include "mailfolder/maildir.h"

bool isFlaggedRead(std::string_view name, char separator) {
  const char info[] = {separator, '2', ','};
  std::size_t at = name.rfind(std::string_view(info, sizeof info));
  if (at == std::string_view::npos) return false;
  std::string_view flags = name.substr(at + sizeof info);
  return flags.find_first_of("ST") != std::string_view::npos;
}

bool namesNewSubfolder(std::string_view path, std::string_view separators) {
  std::size_t end = path.find_last_not_of(separators);
  if (end == std::string_view::npos) return false;
  path = path.substr(0, end + 1);
  std::size_t start = path.find_last_of(separators);
  std::string_view last = start == std::string_view::npos ? path : path.substr(start + 1);
  return last == MAILDIR_NEW;
}

std::vector<std::string> maildirPaths(const std::string& mailPath, char separator) {
  std::string inside = mailPath + separator;
  std::vector<std::string> paths = {mailPath, inside + std::string(MAILDIR_NEW),
                                    inside + std::string(MAILDIR_CUR)};
  if (namesNewSubfolder(mailPath, std::string_view(&separator, 1))) {
    paths.push_back(inside + ".." + separator + std::string(MAILDIR_CUR));
  }
  return paths;
}

namespace {

std::string_view subfolderName(MaildirSubfolder subfolder) {
  return subfolder == MaildirSubfolder::fresh ? MAILDIR_NEW : MAILDIR_CUR;
}

}  // namespace

bool Maildir::mayBeMessage(MaildirSubfolder subfolder, std::string_view file) const {
  if (file.empty() || file.front() == '.') return false;
  if (subfolder != MaildirSubfolder::current) return true;
  for (char separator : infoSeparators_) {
    if (isFlaggedRead(file, separator)) return false;
  }
  return true;
}

bool Maildir::nextMessage(std::string& name) {
  std::string file;
  while (searched_ < 2) {
    auto subfolder = searched_ == 0 ? MaildirSubfolder::fresh : MaildirSubfolder::current;
    while (nextEntry(subfolder, file)) {
      // The name's rules first: they cost nothing, while telling a file may
      // ask the file system.
      if (!mayBeMessage(subfolder, file) || !lastEntryIsFile(subfolder)) continue;
      name.assign(subfolderName(subfolder)).append(1, separator_).append(file);
      return true;
    }
    ++searched_;
  }
  return false;
}

std::unique_ptr<MessageFile> Maildir::openMessage(const std::string& name) {
  for (auto subfolder : {MaildirSubfolder::fresh, MaildirSubfolder::current}) {
    std::string_view sub = subfolderName(subfolder);
    std::string_view view = name;
    if (view.size() > sub.size() + 1 && view.starts_with(sub) && view[sub.size()] == separator_) {
      return openEntry(subfolder, name.substr(sub.size() + 1));
    }
  }
  return nullptr;
}
