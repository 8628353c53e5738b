// The reference of the panel's start-up benchmark: the smallest Qt Widgets program with a window,
// one window with one button in its middle.
#include <QApplication>
#include <QPushButton>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("reference"));
    window.resize(320, 120);
    auto* button = new QPushButton(QStringLiteral("Button"), &window);
    button->setGeometry(110, 45, 100, 30);
    window.show();
    return app.exec();
}
