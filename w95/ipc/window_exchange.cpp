// window_exchange.cpp: the machine-wide side of windows: this process's slot
// and mailbox (an abstract Unix socket with a listening thread), the list
// of its top-level windows that others search, and the requests it makes of
// other processes' mailboxes.  Owns the slot, the listening socket and the
// published window list.
#include "window_exchange.h"

#include "../base/ini_document.h"
#include "../kernel/machine.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace w95 {

namespace {

// Slots run from 1 to 127 so that each fits the 7-bit kWindowSlotMask of a handle; 0 is kept for
// "no slot".
constexpr int kLastSlot = 127;

// These numbers are the values sent over the socket; serve answers any other value with ok = 0.
enum class Op : uint32_t {
    find = 1,
    exists = 2,
    send = 3,
    post = 4,
    dialog_item = 5,
    invalidate = 6,
};

// What goes over the socket: a fixed header, then the class and title
// bytes of a find; the reply is one Reply.
struct Request {
    // Every field has a fixed width because the struct's own bytes are the header on the wire: ask
    // writes it raw with write_all and serve reads exactly sizeof(Request), so both ends must
    // agree on this layout.
    uint32_t op = 0;
    uint32_t message = 0;
    uint64_t window = 0;
    uint64_t wparam = 0;
    int64_t lparam = 0;
    uint32_t class_length = 0;
    uint32_t title_length = 0;
    // The flags tell a null name from an empty one, since both are sent with length 0; only a
    // flagged name is compared by find_published.
    uint32_t flags = 0; // kHasClass, kHasTitle
    uint32_t reserved = 0;
};
constexpr uint32_t kHasClass = 1;
constexpr uint32_t kHasTitle = 2;
// serve rejects longer lengths before it resizes its strings, and find_foreign_window does not
// send longer names.
constexpr uint32_t kLongestName = 4096;

// ok is 0 when the listener did not recognise the op; await_reply treats that as a failed request
// whatever result holds.
struct Reply {
    int64_t result = 0;
    uint32_t ok = 0;
    uint32_t reserved = 0;
};

// This is the 64-bit FNV-1a hash of the machine directory, using the standard FNV offset basis and
// prime. Processes of the same directory compute the same key and so meet at the same socket
// names.
uint64_t fnv1a(const std::string& text) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

// The abstract socket address of a slot of a machine.
sockaddr_un slot_address(uint64_t machine, int slot, socklen_t& length) {
    // Value-initialisation leaves sun_path[0] at 0, which puts the name in Linux's abstract
    // namespace. The length counts only the bytes used, with no trailing NUL. For example, key
    // 0x1234 and slot 5 give "w95-0000000000001234-005", 24 characters, so length is
    // offsetof(sun_path) + 1 + 24.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    char name[64];
    const int n = std::snprintf(name, sizeof name, "w95-%016llx-%03d",
                                static_cast<unsigned long long>(machine), slot);
    std::memcpy(address.sun_path + 1, name, static_cast<size_t>(n));
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
    return address;
}

// Loops over short reads and restarts after EINTR. End of stream (0) or any other error returns
// false, so a peer that closes early fails the whole read.
bool read_all(int fd, void* buffer, size_t size) {
    auto* p = static_cast<uint8_t*>(buffer);
    while (size > 0) {
        const ssize_t n = read(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool write_all(int fd, const void* buffer, size_t size) {
    const auto* p = static_cast<const uint8_t*>(buffer);
    while (size > 0) {
        // MSG_NOSIGNAL makes a write to a peer that has closed fail with EPIPE instead of raising
        // SIGPIPE in this process.
        const ssize_t n = send(fd, p, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// ---- This process's slot and mailbox ----

struct PublishedWindow {
    HWND window;
    std::string class_name; // lower case
    std::string title;      // lower case
};

// There is one Mailbox per process. mutex_ guards every field; machine_dir_ records which machine
// the current slot and published_ belong to.
class Mailbox {
  public:
    // The slot bits for the current machine, taking a slot when needed.
    uintptr_t base();
    int slot();
    uint64_t machine_key();

    void publish(HWND window, const std::string& class_name, const std::string& title);
    void withdraw(HWND window);
    HWND find_published(const std::string* class_name, const std::string* title);

  private:
    void take_slot(const std::string& machine_dir);
    static void listen_loop(int fd);
    static void serve(int connection);

    std::mutex mutex_;
    std::string machine_dir_;
    uint64_t machine_key_ = 0;
    int slot_ = 0;
    int listen_fd_ = -1;
    std::vector<PublishedWindow> published_; // creation order
};

// The instance is allocated once and never deleted.
Mailbox& mailbox() {
    static Mailbox* instance = new Mailbox; // lives past static destruction: the
    return *instance;                       // listening thread may still use it
}

// Runs with mutex_ held. It tries slots from 1 upward, and the first successful bind wins, because
// a name held by a live process fails to bind. If no socket can be made or all 127 slots are
// taken, slot_ stays 0. machine_dir_ is already updated, so no retry happens until the machine
// changes.
void Mailbox::take_slot(const std::string& machine_dir) {
    if (listen_fd_ >= 0) {
        // A switch to another machine: the old mailbox closes, its thread ends.
        shutdown(listen_fd_, SHUT_RDWR);
        close(listen_fd_);
        listen_fd_ = -1;
    }
    machine_dir_ = machine_dir;
    machine_key_ = fnv1a(machine_dir);
    slot_ = 0;
    published_.clear();
    for (int slot = 1; slot <= kLastSlot; ++slot) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return;
        socklen_t length = 0;
        const sockaddr_un address = slot_address(machine_key_, slot, length);
        if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
            listen(fd, 16) == 0) {
            slot_ = slot;
            listen_fd_ = fd;
            std::thread(listen_loop, fd).detach();
            return;
        }
        close(fd);
    }
}

// The current machine directory is read on every call, so a machine switch takes a new slot on the
// next handle or request. The result is slot << 24, for example 0x03000000 for slot 3.
uintptr_t Mailbox::base() {
    const std::string& dir = Machine::current().dir();
    std::lock_guard lock(mutex_);
    if (dir != machine_dir_)
        take_slot(dir);
    return static_cast<uintptr_t>(slot_) << kWindowSlotShift;
}

// base() takes or refreshes the slot and releases the lock; the lock is then taken again to read
// slot_.
int Mailbox::slot() {
    base();
    std::lock_guard lock(mutex_);
    return slot_;
}

uint64_t Mailbox::machine_key() {
    base();
    std::lock_guard lock(mutex_);
    return machine_key_;
}

// An existing entry is updated in place, which keeps its place in creation order. Names are stored
// in lower case so find_published can compare without regard to case.
void Mailbox::publish(HWND window, const std::string& class_name, const std::string& title) {
    std::lock_guard lock(mutex_);
    for (PublishedWindow& p : published_) {
        if (p.window == window) {
            p.class_name = ascii_lower(class_name);
            p.title = ascii_lower(title);
            return;
        }
    }
    published_.push_back({window, ascii_lower(class_name), ascii_lower(title)});
}

void Mailbox::withdraw(HWND window) {
    std::lock_guard lock(mutex_);
    published_.erase(
        std::remove_if(published_.begin(), published_.end(),
                       [window](const PublishedWindow& p) { return p.window == window; }),
        published_.end());
}

// Searches newest first. A null pointer skips that test, so class "Edit" with a null title matches
// the most recent entry whose class is "edit".
HWND Mailbox::find_published(const std::string* class_name, const std::string* title) {
    std::lock_guard lock(mutex_);
    for (auto it = published_.rbegin(); it != published_.rend(); ++it) {
        if (class_name && it->class_name != ascii_lower(*class_name))
            continue;
        if (title && it->title != ascii_lower(*title))
            continue;
        return it->window;
    }
    return nullptr;
}

// Each connection gets its own detached thread, so a SendMessageA waiting on its owner thread does
// not hold up finds. Any error other than EINTR or ECONNABORTED ends the loop.
void Mailbox::listen_loop(int fd) {
    for (;;) {
        const int connection = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return; // the mailbox was closed
        }
        std::thread(serve, connection).detach();
    }
}

// What the window system installed (answer_local_windows_with()).
std::atomic<decltype(LocalWindowAnswers::answer)> local_answer{nullptr};
// Atomic because the window system stores these while serving threads and waiting threads load
// them.
std::atomic<decltype(LocalWindowAnswers::run_incoming_calls)> local_incoming_calls{nullptr};

// The window system's answer to a request about one of this process's
// windows; 0 before it has installed one.
LRESULT answer_locally(WindowRequest request, HWND window, UINT message, WPARAM wparam,
                       LPARAM lparam) {
    const auto answer = local_answer.load();
    return answer ? answer(request, window, message, wparam, lparam) : 0;
}

// If the header read fails, the lengths are too large, or a name read fails, no reply is written.
// The connection simply closes, and the asker's read_all of the Reply fails.
void Mailbox::serve(int connection) {
    Request request;
    Reply reply;
    std::string class_name, title;
    const bool whole = read_all(connection, &request, sizeof request) &&
                       request.class_length <= kLongestName && request.title_length <= kLongestName;
    if (whole) {
        class_name.resize(request.class_length);
        title.resize(request.title_length);
    }
    if (whole && read_all(connection, class_name.data(), class_name.size()) &&
        read_all(connection, title.data(), title.size())) {
        HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(request.window));
        const auto wparam = static_cast<WPARAM>(request.wparam);
        const auto lparam = static_cast<LPARAM>(request.lparam);
        const UINT message = request.message;
        // Set before the switch; only an unknown op clears it.
        reply.ok = 1;
        switch (static_cast<Op>(request.op)) {
        // Answered from the published list here, without involving the window system or the owner
        // thread.
        case Op::find:
            reply.result = reinterpret_cast<LRESULT>(
                mailbox().find_published(request.flags & kHasClass ? &class_name : nullptr,
                                         request.flags & kHasTitle ? &title : nullptr));
            break;
        case Op::exists:
            reply.result = answer_locally(WindowRequest::exists, window, message, wparam, lparam);
            break;
        case Op::post:
            reply.result = answer_locally(WindowRequest::post, window, message, wparam, lparam);
            break;
        case Op::send:
            reply.result = answer_locally(WindowRequest::send, window, message, wparam, lparam);
            break;
        case Op::dialog_item:
            reply.result =
                answer_locally(WindowRequest::dialog_item, window, message, wparam, lparam);
            break;
        case Op::invalidate:
            reply.result =
                answer_locally(WindowRequest::invalidate, window, message, wparam, lparam);
            break;
        default:
            reply.ok = 0;
            break;
        }
        // A failed write is ignored; the connection is closed either way.
        write_all(connection, &reply, sizeof reply);
    }
    close(connection);
}

// ---- Asking other processes ----

// Connects to a slot's mailbox; -1 when no process holds it.
int connect_to_slot(int slot) {
    // connect fails when no process has bound the slot's name, which makes this cheap to try for
    // empty slots.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    socklen_t length = 0;
    const sockaddr_un address = slot_address(mailbox().machine_key(), slot, length);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// How long a request other than SendMessageA waits for its answer: a
// process that does not answer (stopped, say) must not hang FindWindowA.
constexpr std::chrono::seconds kAnswerPatience{5};

// Waits for the reply on `fd`, running meanwhile the calls other processes
// send to this thread.  SendMessageA waits as long as it takes, as on
// Windows; other requests give up after kAnswerPatience.
bool await_reply(int fd, Reply& reply, bool patient) {
    // The deadline is fixed once, before the first poll. Each poll waits at most 20 ms, so calls
    // sent to this thread run at least that often while it waits.
    const auto give_up = std::chrono::steady_clock::now() + kAnswerPatience;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, 20);
        if (ready < 0 && errno != EINTR)
            return false;
        // Readiness also covers a peer that hung up; read_all then fails on end of stream.
        if (ready > 0)
            return read_all(fd, &reply, sizeof reply) && reply.ok;
        // Only Op::send is patient, so a stalled peer can hold a SendMessageA forever but any
        // other request for about 5 s.
        if (!patient && std::chrono::steady_clock::now() > give_up)
            return false;
        if (const auto run = local_incoming_calls.load())
            run();
    }
}

// Uses one connection per request. result is written only on success and is left unchanged
// otherwise.
bool ask(int slot, const Request& request, const std::string& class_name, const std::string& title,
         LRESULT& result) {
    const int fd = connect_to_slot(slot);
    if (fd < 0)
        return false;
    Reply reply;
    const bool done = write_all(fd, &request, sizeof request) &&
                      write_all(fd, class_name.data(), class_name.size()) &&
                      write_all(fd, title.data(), title.size()) &&
                      await_reply(fd, reply, request.op == static_cast<uint32_t>(Op::send));
    close(fd);
    if (done)
        result = static_cast<LRESULT>(reply.result);
    return done;
}

// The target process is chosen from the slot bits of the handle. Every failure comes back as 0,
// which callers cannot tell apart from an answer of 0.
LRESULT ask_about(HWND window, Op op, UINT message = 0, WPARAM wparam = 0, LPARAM lparam = 0) {
    Request request;
    request.op = static_cast<uint32_t>(op);
    request.message = message;
    request.window = reinterpret_cast<uintptr_t>(window);
    request.wparam = wparam;
    request.lparam = lparam;
    LRESULT result = 0;
    if (!ask(window_slot(window), request, {}, {}, result))
        return 0;
    return result;
}

} // namespace

uintptr_t window_handle_base() {
    return mailbox().base();
}

// A handle without slot bits is never foreign. While this process has no slot (0), every handle
// with a non-zero slot counts as foreign.
bool is_foreign_window(HWND window) {
    const int slot = window_slot(window);
    return slot != 0 && slot != mailbox().slot();
}

// A later call replaces the earlier answers.
void answer_local_windows_with(const LocalWindowAnswers& answers) {
    local_answer = answers.answer;
    local_incoming_calls = answers.run_incoming_calls;
}

void publish_top_level_window(HWND window, const std::string& class_name,
                              const std::string& title) {
    mailbox().publish(window, class_name, title);
}

void withdraw_top_level_window(HWND window) {
    mailbox().withdraw(window);
}

// Asks slots 1 to 127 in order, skipping its own, and returns the first non-zero answer. This is
// the first match by slot number, not by creation time across processes.
HWND find_foreign_window(const char* class_name, const char* title) {
    Request request;
    request.op = static_cast<uint32_t>(Op::find);
    const std::string name = class_name ? class_name : "";
    const std::string text = title ? title : "";
    // Longer names would be dropped by the listener, so they are refused here.
    if (name.size() > kLongestName || text.size() > kLongestName)
        return nullptr;
    request.flags = (class_name ? kHasClass : 0) | (title ? kHasTitle : 0);
    request.class_length = static_cast<uint32_t>(name.size());
    request.title_length = static_cast<uint32_t>(text.size());
    const int own = mailbox().slot();
    for (int slot = 1; slot <= kLastSlot; ++slot) {
        LRESULT found = 0;
        if (slot != own && ask(slot, request, name, text, found) && found)
            return reinterpret_cast<HWND>(found);
    }
    return nullptr;
}

bool foreign_window_exists(HWND window) {
    return ask_about(window, Op::exists) != 0;
}

LRESULT send_to_foreign_window(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    return ask_about(window, Op::send, message, wparam, lparam);
}

bool post_to_foreign_window(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    return ask_about(window, Op::post, message, wparam, lparam) != 0;
}

// The id travels as wparam; a negative id is converted to WPARAM on the way.
HWND foreign_dialog_item(HWND dialog, int id) {
    return reinterpret_cast<HWND>(
        ask_about(dialog, Op::dialog_item, 0, static_cast<WPARAM>(id), 0));
}

// erase travels as wparam 1 or 0.
bool invalidate_foreign_window(HWND window, bool erase) {
    return ask_about(window, Op::invalidate, 0, erase ? 1 : 0, 0) != 0;
}

} // namespace w95
