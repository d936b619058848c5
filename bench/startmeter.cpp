// Measures one start-up: starts a program, waits until the X server maps a top-level window with the given
// title, then reports the wall time from just before fork() to the map, and the program's peak resident
// memory. The program is killed afterwards.
//
//   startmeter TITLE TIMEOUT_MS SETTLE_MS PROGRAM [ARGS...]
//   prints: <milliseconds to map> <VmHWM in KiB after the settle time> <ru_maxrss in KiB at exit>
//
// Why not `xdotool search --sync`: it polls about twice a second, coarser than what we measure. Here the
// map is an event: without a window manager every top-level window is a child of the root window, so
// SubstructureNotify on the root reports it as it happens. SETTLE_MS lets the first paint finish before
// the memory is read, so both figures describe a window that is really on the screen.

#include <xcb/xcb.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

xcb_atom_t Atom(xcb_connection_t *connection, const char *name)
{
    const auto cookie = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

std::string Property(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    const auto cookie = xcb_get_property(connection, 0, window, property, type, 0, 1024);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection, cookie, nullptr), &std::free);
    if (!reply || reply->format != 8)
        return {};
    const auto *data = static_cast<const char *>(xcb_get_property_value(reply.get()));
    return std::string(data, static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
}

// VmHWM of a live process, in KiB; nothing when it cannot be read.
std::optional<long> PeakResidentKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s TITLE TIMEOUT_MS SETTLE_MS PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }
    const std::string title = argv[1];
    const auto timeout = std::chrono::milliseconds(std::atol(argv[2]));
    const auto settle = std::chrono::milliseconds(std::atol(argv[3]));

    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "startmeter: cannot connect to the X server\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_atom_t netWmName = Atom(connection, "_NET_WM_NAME");
    const xcb_atom_t utf8String = Atom(connection, "UTF8_STRING");
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
    // A round trip, so the server has the event mask before the program can map anything.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));

    const auto titleOf = [&](xcb_window_t window) {
        std::string name = Property(connection, window, netWmName, utf8String);
        return name.empty() ? Property(connection, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING) : name;
    };

    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("startmeter: fork");
        return 2;
    }
    if (pid == 0) {
        // The program must not talk through our connection's socket, and our standard output carries only
        // the result line: the program's output goes to standard error.
        close(xcb_get_file_descriptor(connection));
        dup2(STDERR_FILENO, STDOUT_FILENO);
        execvp(argv[4], argv + 4);
        std::perror("startmeter: exec");
        _exit(127);
    }

    std::optional<Clock::time_point> mapped;
    pollfd pfd{xcb_get_file_descriptor(connection), POLLIN, 0};
    while (!mapped) {
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY && !mapped) {
                const auto *map = reinterpret_cast<xcb_map_notify_event_t *>(event);
                const Clock::time_point when = Clock::now();
                if (titleOf(map->window) == title)
                    mapped = when;
            }
            std::free(event);
        }
        if (mapped)
            break;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            std::fprintf(stderr, "startmeter: %s ended before its window was mapped\n", argv[4]);
            return 1;
        }
        const auto left = timeout - (Clock::now() - start);
        if (left <= Clock::duration::zero()) {
            std::fprintf(stderr, "startmeter: no window \"%s\" within %ld ms\n", title.c_str(),
                         static_cast<long>(timeout.count()));
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return 1;
        }
        // Short polls, so a program that dies is noticed.
        const int wait = static_cast<int>(
            std::min<long>(50, std::chrono::duration_cast<std::chrono::milliseconds>(left).count() + 1));
        if (poll(&pfd, 1, wait) < 0 && errno != EINTR) {
            std::perror("startmeter: poll");
            return 2;
        }
        if (xcb_connection_has_error(connection)) {
            std::fprintf(stderr, "startmeter: lost the X server\n");
            return 2;
        }
    }

    std::this_thread::sleep_for(settle);
    const std::optional<long> highWater = PeakResidentKiB(pid);
    kill(pid, SIGKILL);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    xcb_disconnect(connection);

    const double milliseconds = std::chrono::duration<double, std::milli>(*mapped - start).count();
    std::printf("%.1f %ld %ld\n", milliseconds, highWater.value_or(-1), usage.ru_maxrss);
    return 0;
}
