// The toolkit's own share: a frameless top-most window the clock's size that shows a new text
// once a second through Qt's backing store, plus a hidden form with a few buttons. Its memory
// is what Qt Widgets on X11 costs before any movie, pango, cairo or librsvg is loaded.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);

    QWidget hidden;
    auto* layout = new QVBoxLayout(&hidden);
    for (const char* caption : {"One", "Two", "Three"})
        layout->addWidget(new QPushButton(QString::fromLatin1(caption)));
    hidden.winId(); // a real window, never shown

    QLabel face;
    face.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
    face.setAlignment(Qt::AlignCenter);
    face.resize(116, 116);
    face.move(900, 0);
    face.show();

    QTimer tick;
    tick.setInterval(1000);
    tick.setTimerType(Qt::VeryCoarseTimer);
    QObject::connect(&tick, &QTimer::timeout, &face,
                     [&face] { face.setText(QTime::currentTime().toString(u"hh:mm:ss")); });
    tick.start();
    return app.exec();
}
