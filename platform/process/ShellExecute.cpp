#include "platform/process/ShellExecute.h"

#include "platform/core/DeviceRoot.h"
#include "platform/core/HandleTable.h"
#include "platform/core/LastError.h"
#include "platform/core/UniqueFd.h"
#include "platform/process/ChildReaper.h"
#include "platform/process/ProcessList.h"
#include "platform/process/ProgramImage.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ce {

namespace {

// Lets a memory file be run on kernels that ask (memfd_create's MFD_EXEC).
constexpr unsigned kMemoryFileExecutable = 0x0010;

// An executable that the host's mode bits do not let us run: a copy in a
// memory file runs all the same. The copy's descriptor, or none.
UniqueFd RunnableCopy(const std::string& host_path)
{
    UniqueFd source(::open(host_path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (!source || ::fstat(source.get(), &info) != 0)
        return {};
    UniqueFd copy(::memfd_create("program", MFD_CLOEXEC | kMemoryFileExecutable));
    if (!copy && errno == EINVAL)
        copy.Reset(::memfd_create("program", MFD_CLOEXEC));
    if (!copy)
        return {};
    off_t left = info.st_size;
    while (left > 0) {
        ssize_t sent = ::sendfile(copy.get(), source.get(), nullptr, static_cast<std::size_t>(left));
        if (sent <= 0) {
            if (sent < 0 && errno == EINTR)
                continue;
            if (sent == 0)
                errno = EIO;
            return {}; // the copy's close keeps errno
        }
        left -= sent;
    }
    return copy;
}

// Words for execve, kept alive while the child starts.
class CStrings {
public:
    void Add(std::string word) { m_words.push_back(std::move(word)); }
    char* const* Terminated()
    {
        m_pointers.clear();
        for (std::string& word : m_words)
            m_pointers.push_back(word.data());
        m_pointers.push_back(nullptr);
        return m_pointers.data();
    }

private:
    std::vector<std::string> m_words;
    std::vector<char*> m_pointers;
};

CStrings ChildEnvironment(const ProgramImage& image)
{
    // The device root is always given, also when this process was told it
    // on its command line; CE_MODULE_PATH tells the program its own name.
    CStrings environment;
    const char* display = std::getenv("DISPLAY");
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string_view variable(*entry);
        bool replaced = variable.starts_with("CE_ROOT=") || variable.starts_with("CE_MODULE_PATH=")
            || variable.starts_with("DISPLAY=");
        if (!replaced)
            environment.Add(std::string(variable));
    }
    environment.Add("CE_ROOT=" + DeviceRoot::HostPath());
    environment.Add("CE_MODULE_PATH=" + Utf8FromWide(image.ce_path()));
    if (display && *display)
        environment.Add(std::string("DISPLAY=") + display);
    return environment;
}

// In the child between fork and exec: only calls that are safe there.
[[noreturn]] void ExecChild(
    int report_fd, int program_fd, const char* path, char* const* arguments, char* const* environment)
{
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal)
        sigaction(signal, &default_action, nullptr);
    if (program_fd >= 0)
        syscall(SYS_execveat, program_fd, "", arguments, environment, AT_EMPTY_PATH);
    else
        execve(path, arguments, environment);
    int error = errno;
    ssize_t written = write(report_fd, &error, sizeof error);
    (void)written;
    _exit(127);
}

// Starts a program found by its path. The child shares this process's
// memory until it runs the program, so that a start costs no copy of the
// page tables of a process as large as the launcher, and a program that
// cannot be run is told by posix_spawn itself. It starts with no signal
// blocked and every signal's default action. Its host id, or -1 with the
// last error set.
pid_t Spawn(const std::string& path, char* const* arguments, char* const* environment)
{
    posix_spawnattr_t attributes;
    if (int error = posix_spawnattr_init(&attributes); error != 0) {
        FailWithErrno(error);
        return -1;
    }
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    int error = posix_spawn(&pid, path.c_str(), nullptr, &attributes, arguments, environment);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        FailWith(error == ENOEXEC ? ERROR_BAD_EXE_FORMAT : Win32ErrorFromErrno(error));
        return -1;
    }
    return pid;
}

// Starts the program; its host id, or -1 with the last error set. A
// program run from a memory copy is started by its descriptor, which
// posix_spawn cannot do.
pid_t Start(const ProgramImage& image, LPCWSTR parameters)
{
    CStrings arguments;
    std::string path = image.host_path();
    UniqueFd program = image.is_script() || image.host_runnable() ? UniqueFd() : RunnableCopy(image.host_path());
    if (image.is_script()) {
        path = image.interpreter().front();
        for (const std::string& word : image.interpreter())
            arguments.Add(word);
    } else if (!image.host_runnable() && !program) {
        FailWithErrno(errno);
        return -1;
    }
    arguments.Add(image.host_path());
    // The parameters are one argument, as the device's command line is one
    // text; no shell ever reads them.
    if (parameters && *parameters)
        arguments.Add(Utf8FromWide(parameters));
    CStrings environment = ChildEnvironment(image);
    char* const* argument_words = arguments.Terminated();
    char* const* environment_words = environment.Terminated();
    if (!program)
        return Spawn(path, argument_words, environment_words);

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        FailWithErrno(errno);
        return -1;
    }
    UniqueFd report_read(report[0]);
    UniqueFd report_write(report[1]);
    pid_t pid = ::fork();
    if (pid == 0)
        ExecChild(report_write.get(), program.get(), path.c_str(), argument_words, environment_words);
    if (pid < 0) {
        FailWithErrno(errno);
        return -1;
    }
    report_write.Close();
    // The report pipe closes at a successful exec; a failed one sends errno.
    int error = 0;
    ssize_t got = 0;
    do {
        got = ::read(report_read.get(), &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    if (got == static_cast<ssize_t>(sizeof error)) {
        ::waitpid(pid, nullptr, 0);
        FailWith(error == ENOEXEC ? ERROR_BAD_EXE_FORMAT : Win32ErrorFromErrno(error));
        return -1;
    }
    return pid;
}

HINSTANCE ShellResult(DWORD error)
{
    UINT_PTR code = 33;
    switch (error) {
    case ERROR_SUCCESS:
        break;
    case ERROR_FILE_NOT_FOUND:
        code = SE_ERR_FNF;
        break;
    case ERROR_PATH_NOT_FOUND:
        code = SE_ERR_PNF;
        break;
    case ERROR_ACCESS_DENIED:
        code = SE_ERR_ACCESSDENIED;
        break;
    case ERROR_NOT_ENOUGH_MEMORY:
        code = SE_ERR_OOM;
        break;
    default:
        code = SE_ERR_NOASSOC;
        break;
    }
    return reinterpret_cast<HINSTANCE>(code);
}

BOOL Fail(SHELLEXECUTEINFOW* info)
{
    DWORD error = GetLastError();
    info->hInstApp = ShellResult(error);
    return FALSE;
}

}

}

BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info)
{
    if (!info || (info->cbSize != sizeof(SHELLEXECUTEINFOW) && info->cbSize != ce::kDeviceShellExecuteInfoSize))
        return ce::FailWith(ERROR_INVALID_PARAMETER);
    info->hProcess = nullptr;
    if (!info->lpFile) {
        ce::FailWith(ERROR_INVALID_PARAMETER);
        return ce::Fail(info);
    }
    if (info->lpVerb && *info->lpVerb && !ce::EqualsIgnoreCase(info->lpVerb, u"open")) {
        ce::FailWith(ERROR_NO_ASSOCIATION);
        return ce::Fail(info);
    }
    ce::ProgramImage image;
    if (!image.Find(info->lpFile))
        return ce::Fail(info);
    pid_t pid = ce::Start(image, info->lpParameters);
    if (pid < 0)
        return ce::Fail(info);

    // Listed before the reaper can see it end, so that its record goes
    // with it.
    ce::ProcessList::Add(pid, image.exe_name());
    auto process = std::make_shared<ce::ProcessObject>(pid);
    ce::ChildReaper::Instance().Watch(process);
    if (info->fMask & SEE_MASK_NOCLOSEPROCESS)
        info->hProcess = ce::HandleTable::Instance().Add(process);
    info->hInstApp = ce::ShellResult(ERROR_SUCCESS);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}
