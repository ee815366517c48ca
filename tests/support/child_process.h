#pragma once
// What a test needs before it forks a program of its own: the environment the child gets and the
// argument arrays execve takes. Everything is made before fork, since after it only exec-safe calls
// are allowed.
#include <string>
#include <vector>

namespace testenv {

// This process's environment with the "KEY=value" settings of `overrides` in place of those of the
// same key, and added where the key is new.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& overrides);

// Pointers into `strings`, ended by a null pointer, as execve takes them; valid while `strings` lives
// unchanged.
std::vector<char*> ExecArray(std::vector<std::string>& strings);

}  // namespace testenv
