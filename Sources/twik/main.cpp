/*
 * Runs the tool on the arguments after the program path (none when argc is 0) and flushes output
 * before returning its status.
 */
#include "Tool.hpp"

#include <cstdio>

int main(int argc, char **argv) {
    int status = twik::runTool({argv + (argc > 0 ? 1 : 0), argv + argc});
    std::fflush(stdout);
    return status;
}
