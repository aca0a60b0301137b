// Test builds of the password services, as "MPR.DLL" and "PASSWORD.CPL". Each call is recorded
// as one line in the file named by MARULEX_TEST_CALLS, with what the X server shows of the cursor
// during the call, and each load of the library as one line in the file named by
// MARULEX_TEST_LOADS. VerifyScreenSavePwd answers with the number in the file named by
// MARULEX_TEST_ANSWER (read at every call; 0 when missing). Instead of a number the file may name
// a fault, which the library then commits as a faulty one would: "segfault", "abort" or "exit"
// in the call, "load-crash" while it is being loaded.
// Built with MARULEX_TEST_ENTRY_IS_DATA, the library's VerifyScreenSavePwd is data, not code.
#include <signal.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/e2e/linux/cursor_probe.h"

namespace {

void Record(const char* variable, const char* line) {
  const char* file = std::getenv(variable);
  if (file == nullptr) return;
  if (std::FILE* out = std::fopen(file, "a")) {
    std::fprintf(out, "%s\n", line);
    std::fclose(out);
  }
}

// The first word of the answer file; "0" when there is none.
std::string Answer() {
  char word[64] = "0";
  if (const char* file = std::getenv("MARULEX_TEST_ANSWER")) {
    if (std::FILE* in = std::fopen(file, "r")) {
      if (std::fscanf(in, "%63s", word) != 1) std::strcpy(word, "0");
      std::fclose(in);
    }
  }
  return word;
}

[[noreturn]] void Commit(const std::string& fault) {
  if (fault == "abort") std::abort();
  if (fault == "exit") std::exit(0);
  raise(SIGSEGV);
  std::abort();
}

[[gnu::constructor]] void AtLoad() {
  const std::string answer = Answer();
  Record("MARULEX_TEST_LOADS", ("loaded answer=" + answer).c_str());
  if (answer == "load-crash") Commit("segfault");
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) std::uint32_t PwdChangePasswordA(const char* key_name,
                                                                        std::uintptr_t parent,
                                                                        std::uint32_t third,
                                                                        std::uint32_t fourth) {
  char line[256];
  std::snprintf(line, sizeof line, "PwdChangePasswordA %s %ju %u %u", key_name,
                static_cast<std::uintmax_t>(parent), third, fourth);
  Record("MARULEX_TEST_CALLS", line);
  return 0;
}

#ifdef MARULEX_TEST_ENTRY_IS_DATA
// Looked up like the function, but what a call reaches is data: the call crashes.
__attribute__((visibility("default"))) extern const unsigned char VerifyScreenSavePwd[16] = {};
#else
__attribute__((visibility("default"))) std::int32_t VerifyScreenSavePwd(std::uintptr_t window) {
  const std::string answer = Answer();
  char line[256];
  std::snprintf(line, sizeof line, "VerifyScreenSavePwd %ju cursor=%s answer=%s",
                static_cast<std::uintmax_t>(window), marulex::testing::CursorSeen(),
                answer.c_str());
  Record("MARULEX_TEST_CALLS", line);
  if (answer == "segfault" || answer == "abort" || answer == "exit") Commit(answer);
  return std::atoi(answer.c_str());
}
#endif
}
