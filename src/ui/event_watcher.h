// An event filter that calls a function: lets a window watch events of other objects (or of the
// whole application) without giving up its own eventFilter. The watcher removes itself from
// what it watches when it goes.
#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>

#include <functional>

namespace dumpvakt {

class EventWatcher : public QObject {
public:
    // `handler` returns true to stop the event.
    using Handler = std::function<bool(QObject* watched, QEvent* event)>;

    EventWatcher(Handler handler, QObject* parent) : QObject(parent), handler_(std::move(handler)) {}
    ~EventWatcher() override { Stop(); }

    void Watch(QObject* target) {
        Stop();
        target_ = target;
        if (target_) target_->installEventFilter(this);
    }
    void Stop() {
        if (target_) target_->removeEventFilter(this);
        target_ = nullptr;
    }
    bool Watching() const { return target_ != nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override { return handler_(watched, event); }

private:
    Handler handler_;
    QPointer<QObject> target_;
};

}  // namespace dumpvakt
