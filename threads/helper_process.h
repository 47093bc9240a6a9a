// A helper process: a fork of this one, never a new program, that does part
// of the work and hands its results over through a pipe. It holds nothing of
// this process's but what it is given: every other descriptor is closed and
// its standard streams read and write /dev/null. It stays in this process's
// process group, so that the terminal's signals reach it too, and it ends
// when this process does, where the system lets it end.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

// Memory this process shares with the helpers it starts after making it.
class SharedMemory {
 public:
  // Zero-filled; null where the system gives none.
  static std::unique_ptr<SharedMemory> make(std::size_t size);
  SharedMemory(void* data, std::size_t size) : data_(data), size_(size) {}
  SharedMemory(const SharedMemory&) = delete;
  SharedMemory& operator=(const SharedMemory&) = delete;
  ~SharedMemory();
  void* data() const { return data_; }

 private:
  void* data_;
  std::size_t size_;
};

class HelperProcess {
 public:
  // Starts `serve` in the helper with the write end of the pipe. `serve`
  // never returns: it ends the helper with _exit. `inherited`, unless -1, is
  // a descriptor the helper keeps too. Only while this process has a single
  // thread. None when no process or pipe can be had.
  static std::unique_ptr<HelperProcess> start(const std::function<void(int output)>& serve,
                                              int inherited = -1);
  HelperProcess(int pid, int input) : pid_(pid), input_(input) {}
  HelperProcess(const HelperProcess&) = delete;
  HelperProcess& operator=(const HelperProcess&) = delete;
  // Ends the helper at once (SIGKILL, or the system does it as this process
  // ends) and closes the pipe, without waiting for it.
  ~HelperProcess();

  // The read end of the pipe.
  int input() const { return input_; }
  int pid() const { return pid_; }

 private:
  int pid_;
  int input_;
};
