// Runs a program and prints what the kernel accounted to it: "<exit code> <cpu seconds> <peak kB>".
// A program started straight from a large process is charged that process's peak resident set (the
// kernel carries the old address space's high-water mark across exec, and posix_spawn shares it), so
// the benches start the programs they compare through this small process: each measured program then
// starts from the same few pages and its peak is its own. The program's output goes to /dev/null.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s program [arguments]\n", argv[0]);
    return 2;
  }
  std::fflush(stdout);
  // fork, not vfork: the child's address space is this small one, so exec carries little over.
  const pid_t pid = fork();
  if (pid < 0) return 2;
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 1);
      dup2(null, 2);
      close(null);
    }
    execvp(argv[1], argv + 1);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return 2;
  const double cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  std::printf("%d %.6f %ld\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1, cpu, usage.ru_maxrss);
  return 0;
}
