/*
 * Runs both test classes under one QApplication and exits with the sum of their qExec results,
 * zero when everything passed.
 */
#include "tst_picker.h"

#include <QApplication>
#include <QTest>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    int failed = 0;
    {
        qorv::test::MagnifierTest t;
        failed += QTest::qExec(&t, argc, argv);
    }
    {
        qorv::test::PickModeTest t;
        failed += QTest::qExec(&t, argc, argv);
    }
    return failed;
}
