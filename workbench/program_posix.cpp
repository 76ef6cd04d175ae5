// The workbench's entry point where programs start at main.
#include "workbench/zalbench.h"

int main() { return Zalbench(); }
