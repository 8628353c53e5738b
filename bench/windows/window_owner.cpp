// The far end of the benchmark: a form with one button, published like the clock's.
#include "platform/window_layer/qt/window_host.h"

#include <QApplication>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget form;
    form.setWindowTitle("Bench Form");
    auto* layout = new QVBoxLayout(&form);
    auto* button = new QPushButton("Press", &form);
    layout->addWidget(button);
    unsigned long clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
    if (!zentrik::platform::WindowHost::instance().publish(&form, "TBenchForm"))
        return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
