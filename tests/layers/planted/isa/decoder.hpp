#pragma once
// A fault planted for the layer check's own test: the instruction set looking up at the shell.
#include "shell/program.hpp"
