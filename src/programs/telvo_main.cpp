/*
 * Runs the shared shell with TELVO's profile and returns its exit status.
 */
#include "profiles/build_profile.hpp"
#include "shell/program.hpp"

int main(int argc, char** argv) { return kova::runProgram(kova::telvoProfile(), argc, argv); }
