// A stand-in for the person's web browser in the front-browser tests: a window of the window class
// "firefox" whose address field shows the address it was given, chosen by Ctrl+L and copied by Ctrl+C as
// a browser's is.
#include <QApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication::setApplicationName(QStringLiteral("firefox"));
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Stand-in browser"));
    auto *layout = new QVBoxLayout(&window);
    auto *address = new QLineEdit(QCoreApplication::arguments().value(1));
    address->setObjectName(QStringLiteral("address"));
    layout->addWidget(address);
    layout->addStretch();
    auto *choose = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), &window);
    QObject::connect(choose, &QShortcut::activated, address, [address] {
        address->setFocus();
        address->selectAll();
    });
    window.resize(500, 300);
    window.move(700, 400);
    window.show();
    return app.exec();
}
