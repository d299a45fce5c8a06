#pragma once
// The game as a real child process: the installed-style executable started
// with a command line and environment of the test's choosing, or a forked
// copy of this test program running a function. Its output goes to files;
// it is waited for with a deadline and killed if it overruns.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/backend/headless/Harness.h"
#include "game/AppRun.h"

namespace talvo::testing {

struct Child {
    pid_t pid = -1;
    std::string outPath, errPath;

    // Status as the shell tells it: the exit code, or 128 + the signal.
    struct Status {
        bool exited = false;
        int code = -1;    // exit code when exited
        int signal = 0;   // the signal that ended it otherwise
    };

    // Runs `argv` (argv[0] is the program) in its own process group, with
    // `env` set (no value unsets) and `cwd` as its folder; as user `uid`
    // when given and this process may change to it.
    static Child spawn(const std::vector<std::string>& argv, const std::string& outDir,
                       const std::map<std::string, std::optional<std::string>>& env = {},
                       const std::string& cwd = {}, int uid = -1) {
        Child c = start(outDir);
        if (c.pid == 0) {
            for (auto& [k, v] : env) {
                if (v) ::setenv(k.c_str(), v->c_str(), 1);
                else ::unsetenv(k.c_str());
            }
            if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(126);
            if (uid >= 0 && ::getuid() == 0 && (::setgid(gid_t(uid)) != 0 || ::setuid(uid_t(uid)) != 0)) ::_exit(126);
            std::vector<char*> a;
            for (auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
            a.push_back(nullptr);
            ::execvp(a[0], a.data());
            ::_exit(127);
        }
        return c;
    }

    // Runs `fn` in a forked copy of this process; its return value is the
    // exit code.
    static Child fork(const std::string& outDir, const std::function<int()>& fn) {
        Child c = start(outDir);
        if (c.pid == 0) {
            int rc = fn();
            std::fflush(nullptr);
            ::_exit(rc);
        }
        return c;
    }

    // Waits up to `seconds`; a child still running then is killed and the
    // test fails.
    Status wait(double seconds = 60) {
        Status s;
        int st = 0;
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            pid_t r = ::waitpid(pid, &st, WNOHANG);
            if (r == pid) break;
            if (std::chrono::steady_clock::now() > end) {
                ADD_FAILURE() << "the child did not end within " << seconds << " s";
                ::kill(-pid, SIGKILL);
                ::waitpid(pid, &st, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        pid = -1;
        if (WIFEXITED(st)) {
            s.exited = true;
            s.code = WEXITSTATUS(st);
        } else if (WIFSIGNALED(st)) {
            s.signal = WTERMSIG(st);
        }
        return s;
    }

    // Waits until the child's stderr holds `text` (false after `seconds`).
    bool waitForErr(const std::string& text, double seconds = 30) const {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (err().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // Waits until `sig` sent to the child is no longer pending: its handler
    // has been entered (or the signal did its default action).
    bool waitDelivered(int sig, double seconds = 5) const {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        const unsigned long long bit = 1ull << (sig - 1);
        while (std::chrono::steady_clock::now() < end) {
            std::string status = readFile("/proc/" + std::to_string(pid) + "/status");
            if (status.empty()) return true;  // gone
            bool pending = false;
            for (const char* field : {"\nSigPnd:", "\nShdPnd:"}) {
                size_t at = status.find(field);
                if (at != std::string::npos && (std::strtoull(status.c_str() + at + 8, nullptr, 16) & bit)) pending = true;
            }
            if (!pending) return true;
        }
        return false;
    }

    std::string out() const { return readFile(outPath); }
    std::string err() const { return readFile(errPath); }

    ~Child() {
        if (pid > 0) {
            ::kill(-pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    Child() = default;
    Child(Child&& o) noexcept : pid(o.pid), outPath(std::move(o.outPath)), errPath(std::move(o.errPath)) { o.pid = -1; }
    Child& operator=(Child&&) = delete;

private:
    // Forks; the child is in a process group of its own with its output
    // going to the files (pid 0 there).
    static Child start(const std::string& outDir) {
        Child c;
        c.outPath = outDir + "/child.out";
        c.errPath = outDir + "/child.err";
        std::fflush(nullptr);
        c.pid = ::fork();
        if (c.pid == 0) {
            ::setpgid(0, 0);
            c.redirect();
            // As a terminal's job has them, whatever started this test.
            for (int sig : {SIGHUP, SIGINT, SIGTERM, SIGPIPE}) std::signal(sig, SIG_DFL);
        } else if (c.pid > 0) {
            ::setpgid(c.pid, c.pid);  // either side may win the race
        }
        return c;
    }
    void redirect() const {
        int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0) ::dup2(out, 1);
        if (err >= 0) ::dup2(err, 2);
    }
};

// The game's executable in this build.
inline std::string talvoExe() { return TALVO_EXE; }

}  // namespace talvo::testing
