// Stands in for an editor in the typing tests: one text box that takes the
// keystrokes, and a file (the first argument) that always holds its text.
// With "--refuse-focus" after it, its window asks window managers never to
// give it the keyboard focus.
#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QSaveFile>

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
    if (argc > 2 && QByteArray(argv[2]) == "--refuse-focus")
        edit.setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    edit.resize(400, 300);
    edit.show();
    edit.setFocus();
    return app.exec();
}
