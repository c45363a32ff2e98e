// Stands in for an editor in the typing tests: one text box that takes the
// keystrokes, and a file (the first argument) that always holds its text.
// Options after it: "--refuse-focus": its window asks window managers never
// to give it the keyboard focus. "--slow-keys MS": it takes MS milliseconds
// over each key press before it looks at the key, as a busy program falls
// behind the keys sent to it.
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QThread>

#include <memory>

namespace {

class SlowKeys : public QAbstractNativeEventFilter {
public:
    explicit SlowKeys(int milliseconds) : milliseconds_(milliseconds) { }
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        // An X event's first byte is its type, with the top bit set when
        // another client sent it; 2 is a key press.
        if (type == "xcb_generic_event_t" && (*static_cast<const unsigned char*>(message) & 0x7f) == 2)
            QThread::msleep(milliseconds_);
        return false;
    }

private:
    unsigned long milliseconds_;
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QString out = QString::fromLocal8Bit(argv[1]);
    QPlainTextEdit edit;
    edit.setWindowTitle(QStringLiteral("Receiver"));
    QObject::connect(&edit, &QPlainTextEdit::textChanged, [&] {
        QSaveFile file(out);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(edit.toPlainText().toUtf8());
            file.commit();
        }
    });
    std::unique_ptr<SlowKeys> slow;
    for (int i = 2; i < argc; ++i) {
        const QByteArray option(argv[i]);
        if (option == "--refuse-focus") {
            edit.setWindowFlag(Qt::WindowDoesNotAcceptFocus);
        } else if (option == "--slow-keys" && i + 1 < argc) {
            slow = std::make_unique<SlowKeys>(QByteArray(argv[++i]).toInt());
            app.installNativeEventFilter(slow.get());
        } else {
            return 2;
        }
    }
    edit.resize(400, 300);
    edit.show();
    edit.setFocus();
    return app.exec();
}
