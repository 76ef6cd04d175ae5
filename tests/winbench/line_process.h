// A child process talked to a line at a time: a command written to its
// standard input, its answer read from its standard output.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace winbench {

class LineProcess {
public:
    // Starts the program with the variables given on top of the test's
    // environment; its standard error goes to the test's. Throws if it cannot.
    LineProcess(const std::string& program, const std::vector<std::string>& args,
                const std::map<std::string, std::string>& env);
    // Closes its input, then waits for it to end (killed after 20 s).
    ~LineProcess();
    LineProcess(const LineProcess&) = delete;
    LineProcess& operator=(const LineProcess&) = delete;

    // Writes the line, returns the next line of output; throws when none
    // comes within 30 s or the program ended.
    std::string Ask(const std::string& line);

private:
    pid_t pid_ = 0;
    int in_ = -1, out_ = -1;
    std::string pending_;
};

}  // namespace winbench
