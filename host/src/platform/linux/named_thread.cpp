// Named threads on POSIX threads.
#include "platform/named_thread.h"

#include <pthread.h>

#include <cstring>
#include <memory>
#include <string>

namespace tamwick {

namespace {

// Both pointers are borrowed from run_on_named_thread's caller, and the struct sits on that
// function's stack. They stay valid because it joins the thread before returning.
struct ThreadStart {
    const char* name;
    const std::function<void()>* body;
};

// The system's error: its text and its number.
Error os_error(int code) {
    // `code` comes from a pthread function's return value, since those do not report through
    // errno. On Linux, 11 gives "Resource temporarily unavailable (os error 11)".
    return Error{std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")",
                 code};
}

// The body must not throw: nothing here catches, and an exception leaving a thread's function ends
// the program.
void* thread_main(void* arg) {
    auto* start = static_cast<ThreadStart*>(arg);
    pthread_setname_np(pthread_self(), start->name);
    (*start->body)();
    return nullptr;
}

}  // namespace

void name_this_thread(const char* name) {
    // Linux keeps 15 characters; a longer name would be refused whole.
    const std::string shown = std::string(name).substr(0, 15);
    pthread_setname_np(pthread_self(), shown.c_str());
}

// Blocks the caller until `body` has returned. An Error means that the body never ran.
Status run_on_named_thread(const char* name, std::size_t stack_size,
                           const std::function<void()>& body) {
    pthread_attr_t attr;
    if (int rc = pthread_attr_init(&attr); rc != 0) return os_error(rc);
    // Releases the attributes on each return from here on, the failures included.
    std::unique_ptr<pthread_attr_t, int (*)(pthread_attr_t*)> attr_owner(&attr,
                                                                         pthread_attr_destroy);
    if (int rc = pthread_attr_setstacksize(&attr, stack_size); rc != 0) {
        return os_error(rc);
    }
    ThreadStart start{name, &body};
    pthread_t thread;
    if (int rc = pthread_create(&thread, &attr, thread_main, &start); rc != 0) {
        return os_error(rc);
    }
    // Must come before `start` goes out of scope, as the thread reads it. After the join, the
    // caller sees everything the body wrote.
    pthread_join(thread, nullptr);
    return std::nullopt;
}

}  // namespace tamwick
