// The widget suites in one program: they share the application object.
#include <QApplication>
#include <QTest>

// Each suite returns its failures as an int.
int runFlowTests(int argc, char **argv);
int runSaveTests(int argc, char **argv);
int runOverlayTests(int argc, char **argv);
int runMarkupTests(int argc, char **argv);
int runReadTextTests(int argc, char **argv);

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Suites close and delete main windows; without this, closing the last visible one would ask
    // the shared application to quit.
    app.setQuitOnLastWindowClosed(false);
    int failed = runFlowTests(argc, argv);
    failed += runSaveTests(argc, argv);
    failed += runOverlayTests(argc, argv);
    failed += runMarkupTests(argc, argv);
    failed += runReadTextTests(argc, argv);
    // Zero when every suite returned zero.
    return failed;
}
