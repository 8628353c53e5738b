// A child for the process and atom tests.
//
// Report mode (ZENTRIK_HELPER_OUT set): writes what a started program sees - pid, working
// folder, arguments, where stdin comes from, inherited descriptors, blocked signals, session -
// as key=value lines to that file, written whole (temporary file, then rename).
//
// Atom mode: platform_test_helper --atom find|add|add-if-absent|delete|race NAME [START_FILE]
// prints the atom value. "race NAME START_GATE END_GATE" waits at the start gate, adds the name
// only if absent, prints the atom, waits at the end gate, and exits 10 when it won, 11 when not.
#include "platform/session/atoms.h"

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <limits.h>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace {

std::string StatusLine(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return line.substr(line.find(':') + 1);
    return {};
}

std::string Trim(std::string s)
{
    std::size_t a = s.find_first_not_of(" \t");
    return a == std::string::npos ? std::string() : s.substr(a);
}

int Report(const char* outPath, int argc, char** argv)
{
    std::ostringstream out;
    out << "pid=" << getpid() << '\n';
    char cwd[PATH_MAX] = {};
    if (getcwd(cwd, sizeof cwd) != nullptr)
        out << "cwd=" << cwd << '\n';
    char target[PATH_MAX] = {};
    ssize_t n = readlink("/proc/self/fd/0", target, sizeof target - 1);
    out << "stdin=" << (n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string())
        << '\n';

    // Descriptors above stderr, other than the one this listing itself uses.
    std::string fds;
    if (DIR* dir = opendir("/proc/self/fd")) {
        int own = dirfd(dir);
        while (dirent* e = readdir(dir)) {
            int fd = std::atoi(e->d_name);
            if (e->d_name[0] == '.' || fd <= 2 || fd == own)
                continue;
            fds += (fds.empty() ? "" : ",") + std::to_string(fd);
        }
        closedir(dir);
    }
    out << "fds=" << fds << '\n';
    out << "sigblk=" << Trim(StatusLine("SigBlk:")) << '\n';
    out << "session_leader=" << (getsid(0) == getpid() ? 1 : 0) << '\n';
    out << "argc=" << argc << '\n';
    for (int i = 0; i < argc; ++i)
        out << "arg" << i << '=' << argv[i] << '\n';

    std::string temp = std::string(outPath) + ".part";
    {
        std::ofstream file(temp, std::ios::binary | std::ios::trunc);
        file << out.str();
        if (!file)
            return 1;
    }
    return std::rename(temp.c_str(), outPath) == 0 ? 0 : 1;
}

// Waits until the test lets go of its exclusive lock on `file`.
bool PassGate(const char* file)
{
    int gate = open(file, O_RDONLY | O_CLOEXEC);
    if (gate < 0 || flock(gate, LOCK_SH) != 0)
        return false;
    close(gate);
    return true;
}

int AtomCommand(int argc, char** argv)
{
    using namespace zentrik::platform;
    if (argc < 4)
        return 2;
    std::string command = argv[2];
    std::string name = argv[3];
    if (command == "find") {
        std::printf("%u\n", GlobalFindAtom(name));
        return 0;
    }
    if (command == "add") {
        std::printf("%u\n", GlobalAddAtom(name));
        return 0;
    }
    if (command == "add-if-absent") {
        std::printf("%u\n", GlobalAddAtomIfAbsent(name));
        return 0;
    }
    if (command == "delete") {
        std::printf("%u\n", GlobalDeleteAtom(GlobalFindAtom(name)));
        return 0;
    }
    if (command == "race" && argc >= 6) {
        // The starting gate: the test holds an exclusive lock on START_FILE and drops it once
        // every racer waits here, so they all go at once.
        if (!PassGate(argv[4]))
            return 3;
        Atom atom = GlobalAddAtomIfAbsent(name);
        std::printf("%u\n", atom);
        std::fflush(stdout);
        // Like a running clock, the winner lives on while the others try: a dead holder's
        // marker would be taken over.
        if (!PassGate(argv[5]))
            return 3;
        return atom != 0 ? 10 : 11;
    }
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::string(argv[1]) == "--atom")
        return AtomCommand(argc, argv);
    if (const char* out = std::getenv("ZENTRIK_HELPER_OUT"))
        return Report(out, argc, argv);
    return 0;
}
