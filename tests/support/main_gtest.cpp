// Shared main of the test executables: a QApplication (offscreen by the test
// properties) so that widgets, timers and the SQL drivers all work.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brelmok"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
