/*
 * Holds the desktop screen saver off over the session D-Bus and lets it run again, keeping the
 * cookie the service returns as the sign that a hold is in place. setActive does nothing when the
 * state asked for already holds, sends UnInhibit with the cookie, or calls Inhibit and waits for
 * its reply.
 */
#include "mainwindow/ScreenSaver.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>

#include "engine/Text.h"
#include "mainwindow/MainWindowTexts.h"
#include "ui/UiTexts.h"

namespace segmora {
namespace {

const QString Service = QStringLiteral("org.freedesktop.ScreenSaver");
const QString Path = QStringLiteral("/org/freedesktop/ScreenSaver");

// A missing service answers at once; a hung one must not hold the window for
// long.
constexpr int CallTimeoutMs = 1000;

} // namespace

void ScreenSaverSwitch::setActive(bool active) {
    // True with no cookie, or false with one: nothing is sent.
    if (active == !cookie.has_value())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // Without a bus any hold is forgotten, so holding() reports false.
        cookie.reset();
        return;
    }
    if (active) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(Service, Path, Service, QStringLiteral("UnInhibit"));
        call << *cookie;
        bus.send(call);
        cookie.reset();
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(Service, Path, Service, QStringLiteral("Inhibit"));
    call << QString::fromUtf8(uitexts::ApplicationTitle)
         << QString::fromUtf8(Text(TextId::ScreenSaverReason));
    const QDBusMessage reply = bus.call(call, QDBus::Block, CallTimeoutMs);
    // A failed or timed-out reply leaves no cookie, so a later setActive(false) asks again.
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
        cookie = reply.arguments().constFirst().toUInt();
}

} // namespace segmora
