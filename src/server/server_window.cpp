#include "server/server_window.h"

#include "environment/program_log.h"

namespace dumpvakt {

namespace {

struct ServerWindowHolder {
    ServerWindowFactory factory;
    std::unique_ptr<ValidationServerWindow> window;

    ~ServerWindowHolder() {
        // A window left at the very end of the process may outlive the application it belongs
        // to; it is then left to the operating system rather than torn down without it.
        if (window && !window->CanBeFreedNow()) (void)window.release();
    }
};

ServerWindowHolder& Holder() {
    static ServerWindowHolder holder;
    return holder;
}

}  // namespace

ServerWindowFactory SetServerWindowFactory(ServerWindowFactory factory) {
    ServerWindowFactory previous = std::move(Holder().factory);
    Holder().factory = std::move(factory);
    return previous;
}

ValidationServerWindow* ServerWindowInstance() { return Holder().window.get(); }

ValidationServerWindow& CreateServerWindow() {
    ServerWindowHolder& holder = Holder();
    if (!holder.window) {
        holder.window = holder.factory ? holder.factory() : nullptr;
        if (!holder.window) holder.window = std::make_unique<HeadlessServerWindow>();
    }
    return *holder.window;
}

void FreeServerWindow() {
    // Moved out first, so that the global reference is already clear while the window goes.
    std::unique_ptr<ValidationServerWindow> window = std::move(Holder().window);
}

ValidationServerWindow& ShowServerWindow() {
    ValidationServerWindow& window = CreateServerWindow();
    window.ShowServerWindow();
    return window;
}

void SetServerMessage(const QString& text, bool busy) {
    if (ValidationServerWindow* window = ServerWindowInstance())
        window->SetServerMessage(text, busy);
    else
        WriteLog(text);
}

bool ConnectValidationServer() { return CreateServerWindow().ConnectValidationServer(); }

bool ServerReady() {
    const ValidationServerWindow* window = ServerWindowInstance();
    return window && window->ServerReady;
}

}  // namespace dumpvakt
