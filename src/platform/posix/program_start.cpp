/*
 * Starts programs through posix_spawn and reaps them. SpawnSetup owns the file actions and
 * attributes. Spawn fills them: stdin from /dev/null, descriptors from 3 up closed, an optional
 * working folder, an empty mask, default handlers and a new session. It then launches the program
 * with this process's environment. The child keeps running until the caller reaps it with
 * WaitForExit.
 */
#include "platform/posix/posix.h"

#include "platform/posix/system_calls_p.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

// The current environment, handed unchanged to the child.
extern char** environ;

namespace fs = std::filesystem;

namespace zentrik::platform::posix {
namespace {

// The two attribute objects posix_spawn reads, destroyed on every way out.
class SpawnSetup {
public:
    SpawnSetup()
    {
        // Each init is recorded on its own, so the destructor destroys only what was made, even
        // when the other init failed.
        actionsMade_ = posix_spawn_file_actions_init(&actions) == 0;
        attributesMade_ = posix_spawnattr_init(&attributes) == 0;
    }
    ~SpawnSetup()
    {
        if (actionsMade_)
            posix_spawn_file_actions_destroy(&actions);
        if (attributesMade_)
            posix_spawnattr_destroy(&attributes);
    }
    // Not copyable: a copy would destroy the same objects twice.
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    bool made() const { return actionsMade_ && attributesMade_; }

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;

private:
    bool actionsMade_ = false;
    bool attributesMade_ = false;
};

} // namespace

pid_t Spawn(const fs::path& program, const std::vector<std::string>& args, const fs::path& folder,
            std::error_code& ec)
{
    SpawnSetup setup;
    // Either init failing is reported as not enough memory.
    if (!setup.made()) {
        ec = std::make_error_code(std::errc::not_enough_memory);
        return -1;
    }
    // In the child, descriptor 0 is reopened to /dev/null while 1 and 2 are inherited. Each later
    // step runs only while rc is still 0, so the first failure is the one reported.
    int rc = posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
    // Everything above stderr stays with us: sockets, lock files, the X connection.
    if (rc == 0)
        rc = posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
    if (rc == 0 && !folder.empty())
        rc = posix_spawn_file_actions_addchdir_np(&setup.actions, folder.c_str());

    sigset_t none;
    sigset_t all;
    // The full set given to setsigdefault resets every handled signal to its default in the child;
    // the empty set replaces the mask it would inherit.
    sigemptyset(&none);
    sigfillset(&all);
    if (rc == 0)
        rc = posix_spawnattr_setsigmask(&setup.attributes, &none);
    if (rc == 0)
        rc = posix_spawnattr_setsigdefault(&setup.attributes, &all);
    // Without SETSIGMASK and SETSIGDEF, posix_spawn ignores the mask and defaults set above;
    // SETSID puts the child in a session of its own.
    if (rc == 0)
        rc = posix_spawnattr_setflags(
            &setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);

    std::vector<char*> argv;
    // One extra slot holds the nullptr that ends argv; the pointers point into args, which
    // outlives the call.
    argv.reserve(args.size() + 1);
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_t pid = -1;
    if (rc == 0)
        rc = Sys().posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attributes,
                               argv.data(), environ);
    // posix_spawn returns its error number instead of setting errno, so rc itself becomes the
    // code.
    ec = rc == 0 ? std::error_code() : std::error_code(rc, std::system_category());
    return rc == 0 ? pid : -1;
}

std::optional<int> WaitForExit(pid_t pid)
{
    int status = 0;
    // Any return other than pid, such as -1 for a pid that is not our child, yields nothing.
    if (RetryOnInterrupt([&] { return Sys().waitpid(pid, &status, 0); }) != pid)
        return std::nullopt;
    return status;
}

} // namespace zentrik::platform::posix
