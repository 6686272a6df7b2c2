// The browser control WB and the preview window on the real web engine.
#include "engine/enginetest.h"
#include "preview/graphicssharing.h"
#include "preview/tform3.h"
#include "preview/webbrowser.h"
#include "text/codepage.h"
#include "ui/fonts.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QOpenGLContext>
#include <QQuickWidget>
#include <QSGRendererInterface>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

namespace enginetest {
namespace {

// Chinese text in Big5 whose characters include second bytes that are ASCII
// punctuation ('\' in 許功蓋, '[' in 加, ']' in 也, '|' in 會): a browser that
// read the bytes as anything but Big5 would garble them.
const QString kChinese = QStringLiteral("預覽測試：許功蓋，也加會\r\n第二行  [b]粗體[/b] ABC\r\n");

QString innerTextOf(const QByteArray &big5Text)
{
    // The parser folds CR LF into LF.
    return cp950::toUnicode(big5Text.toStdString()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

class Browser : public EngineTest
{
protected:
    std::unique_ptr<WebBrowser> browser;

    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        browser = std::make_unique<WebBrowser>();
        browser->resize(536, 341);
        browser->show();
    }

    QString bodyText() { return evaluate(*browser, QStringLiteral("document.body.innerText")).toString(); }
};

// Runs first, while nothing in this process has loaded the engine yet.
TEST_F(Browser, LoadsTheWebEngineOnlyWithItsFirstPage)
{
    if (webEngineLoaded())
        GTEST_SKIP() << "an earlier test already loaded the engine";
    QApplication::processEvents();
    EXPECT_FALSE(webEngineLoaded());
    // Nor any OpenGL driver: the engine's shared context comes with it.
    EXPECT_EQ(QOpenGLContext::globalShareContext(), nullptr);
    browser->loadFromBytes(previewPage("[size=7]" + QByteArray(40, 'W') + "[/size]"));
    EXPECT_TRUE(webEngineLoaded());
    ASSERT_TRUE(waitForGoodLoad(*browser));

    // The page reaches the screen: the view's pixels show the text, not one
    // flat colour.
    QSet<QRgb> colours;
    for (int attempt = 0; attempt < 100 && colours.size() < 2; ++attempt) {
        QTest::qWait(100);
        const QImage shot = browser->grab().toImage();
        colours.clear();
        for (int y = 0; y < shot.height(); y += 3)
            for (int x = 0; x < shot.width(); x += 3)
                colours.insert(shot.pixel(x, y));
    }
    EXPECT_GE(colours.size(), 2);
}

// Xvfb gives OpenGL no graphics processor, so Mesa draws in software: the
// engine composes its pages in software itself instead, unless the user has
// asked Qt Quick for OpenGL (the run of these tests that does covers the
// shared context's way).
TEST_F(Browser, ComposesInSoftwareWhereOpenGLWouldDrawInSoftwareToo)
{
    if (displayFacts().directRendering)
        GTEST_SKIP() << "the display offers direct rendering";
    const bool openGLAsked = qEnvironmentVariable("QT_QUICK_BACKEND") == u"rhi";
    ASSERT_TRUE(loadAndWait(*browser, previewPage("[b]ABC[/b]")));
    // The view draws the engine's frames through Qt Quick.
    auto *surface = browser->findChild<QQuickWidget *>();
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->quickWindow()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software,
              !openGLAsked);
    ASSERT_NE(QOpenGLContext::globalShareContext(), nullptr);
    EXPECT_EQ(QOpenGLContext::globalShareContext()->isValid(), openGLAsked);
}

TEST_F(Browser, ShowsABig5PageAsItsChineseText)
{
    const QByteArray text = cp950::fromUnicode(kChinese);
    for (const char punctuation : {'\\', '|'})
        ASSERT_TRUE(text.contains(punctuation)) << punctuation;

    QSignalSpy finished(browser.get(), &WebBrowser::loadFinished);
    browser->loadFromBytes(previewPage(text));
    EXPECT_EQ(finished.count(), 0) << "the load must not wait for the page";
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_TRUE(finished.first().first().toBool());

    EXPECT_EQ(evaluate(*browser, QStringLiteral("document.characterSet")).toString(), QStringLiteral("Big5"));
    EXPECT_EQ(bodyText(), innerTextOf(text));
}

TEST_F(Browser, FetchesThePicturesThePageNamesFromTheNetwork)
{
    TestServer server;
    const QByteArray img = "<img id=\"pic\" src=\"" + server.url(QStringLiteral("/pic.png")).toEncoded() + "\">";
    ASSERT_TRUE(loadAndWait(*browser, previewPage(cp950::fromUnicode(QStringLiteral("圖片：")) + img)));
    EXPECT_TRUE(server.requested.contains(QStringLiteral("/pic.png")));
    EXPECT_EQ(evaluate(*browser, QStringLiteral("document.getElementById('pic').naturalWidth")).toInt(), 3);
}

TEST_F(Browser, ANewPageReplacesTheOldOne)
{
    const QByteArray first = cp950::fromUnicode(QStringLiteral("第一頁\r\n"));
    const QByteArray second = cp950::fromUnicode(QStringLiteral("第二頁\r\n"));
    ASSERT_TRUE(loadAndWait(*browser, previewPage(first)));
    ASSERT_TRUE(loadAndWait(*browser, previewPage(second)));
    EXPECT_EQ(bodyText(), innerTextOf(second));
    // Nothing to go back to.
    EXPECT_EQ(evaluate(*browser, QStringLiteral("history.length")).toInt(), 1);

    // A page given before the last one finished still gives way to the newer.
    browser->loadFromBytes(previewPage(first));
    browser->loadFromBytes(previewPage(second + second));
    ASSERT_TRUE(waitForGoodLoad(*browser));
    const QString expected = innerTextOf(second + second);
    EXPECT_TRUE(QTest::qWaitFor([&] { return bodyText() == expected; }, 20000)) << bodyText().toStdString();
}

// Text whose font the page does not name, preformatted (the whole post) or
// not, is drawn in the program's Ming typeface: it is as wide as the same
// text in a box that names that typeface.
TEST_F(Browser, TextWithoutAFontOfItsOwnIsInTheMingTypeface)
{
    const QByteArray sample = cp950::fromUnicode(QStringLiteral("iiiWWW mmm 預覽"));
    const QByteArray named = "<span id=\"named\" style=\"font-family: '" + mingFamily().toUtf8() + "'\">" + sample + "</span>";
    const QByteArray plain = "<span id=\"plain\">" + sample + "</span>";
    const struct {
        const char *where;
        QByteArray page;
    } cases[] = {
        {"in the preformatted post", previewPage(plain + "\r\n" + named)},
        {"in ordinary text", "<HTML><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=big5\"></head>"
                             "<body>" + plain + "<br>" + named + "</body></HTML>"},
    };
    const QString width = QStringLiteral("document.getElementById('%1').getBoundingClientRect().width");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.where);
        ASSERT_TRUE(loadAndWait(*browser, c.page));
        // Preformatted text has a size of its own, which a named typeface loses.
        evaluate(*browser, QStringLiteral("document.getElementById('named').style.fontSize = "
                                          "getComputedStyle(document.getElementById('plain')).fontSize"));
        const double plainWidth = evaluate(*browser, width.arg(QStringLiteral("plain"))).toDouble();
        EXPECT_GT(plainWidth, 0);
        EXPECT_DOUBLE_EQ(plainWidth, evaluate(*browser, width.arg(QStringLiteral("named"))).toDouble());
    }
}

// Beyond the 2 MB that the engine's in-memory pages allow.
TEST_F(Browser, LoadsPagesLargerThanTwoMegabytes)
{
    const QByteArray line = cp950::fromUnicode(QStringLiteral("大型頁面的一行文字，許功蓋。[b]ABC[/b]\r\n"));
    QByteArray text;
    while (text.size() < 3 * 1024 * 1024)
        text += line;
    ASSERT_TRUE(loadAndWait(*browser, previewPage(text), 300000));
    EXPECT_EQ(evaluate(*browser, QStringLiteral("document.characterSet")).toString(), QStringLiteral("Big5"));
    EXPECT_EQ(evaluate(*browser, QStringLiteral("document.body.innerText.length"), 60000).toInt(),
              innerTextOf(text).size());
}

// The page reaches the network as any web page does, and nothing local: the
// probes go to files the test wrote and, as a control, to the test's HTTP
// server, where the browser's usual cross-site rules hold.
TEST_F(Browser, PageCannotReadLocalFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString textPath = dir.filePath(QStringLiteral("secret.txt"));
    const QString picturePath = dir.filePath(QStringLiteral("secret.png"));
    {
        QFile text(textPath), picture(picturePath);
        ASSERT_TRUE(text.open(QIODevice::WriteOnly) && picture.open(QIODevice::WriteOnly));
        text.write("local secret");
        picture.write(pngPicture());
    }
    TestServer server;

    struct Probe
    {
        const char *name;
        const char *script; // a promise of what the page got from URL
        QUrl url;
        bool reachable;
    };
    const char *fetchText = "fetch(URL).then(r => r.text()).catch(() => 'refused')";
    const char *xhrText = "new Promise(res => { const x = new XMLHttpRequest(); x.onload = () => res(x.responseText);"
                          " x.onerror = () => res('refused'); try { x.open('GET', URL); x.send(); }"
                          " catch (e) { res('refused'); } })";
    const char *imgLoad = "new Promise(res => { const i = new Image(); i.onload = () => res('width ' + i.naturalWidth);"
                          " i.onerror = () => res('refused'); i.src = URL; })";
    const QUrl textFile = QUrl::fromLocalFile(textPath), pictureFile = QUrl::fromLocalFile(picturePath);
    const Probe probes[] = {
        {"fetch of a local file", fetchText, textFile, false},
        {"fetch of /etc/hostname", fetchText, QUrl(QStringLiteral("file:///etc/hostname")), false},
        {"XMLHttpRequest of a local file", xhrText, textFile, false},
        {"picture from a local file", imgLoad, pictureFile, false},
        {"fetch from the network", fetchText, server.url(QStringLiteral("/text.txt")), true},
        {"XMLHttpRequest from the network", xhrText, server.url(QStringLiteral("/text.txt")), true},
        {"picture from the network", imgLoad, server.url(QStringLiteral("/pic.png")), true},
        {"fetch of a site that shares nothing", fetchText, server.url(QStringLiteral("/private.txt")), false},
    };
    // The page's own scripts are off, so the probes run as the program's
    // script in the page, with the page's origin.
    const QByteArray page = "<img id=\"localpic\" src=\"" + pictureFile.toEncoded() + "\"><iframe id=\"localframe\" src=\""
                            + textFile.toEncoded() + "\"></iframe>";
    ASSERT_TRUE(loadAndWait(*browser, previewPage(page)));
    QString script = QStringLiteral("window.probes = {}; window.pending = 0;\n");
    for (const Probe &probe : probes)
        script += QStringLiteral("pending++; (URL => %1)('%2').then(v => { probes['%3'] = v; pending--; });\n")
                      .arg(QLatin1String(probe.script), QString::fromLatin1(probe.url.toEncoded()),
                           QLatin1String(probe.name));
    script += QStringLiteral("'started'");
    ASSERT_EQ(evaluate(*browser, script).toString(), QStringLiteral("started"));
    ASSERT_TRUE(waitUntilTrue(*browser, QStringLiteral("window.pending === 0")));
    const QJsonObject got = QJsonDocument::fromJson(
                                evaluate(*browser, QStringLiteral("JSON.stringify(window.probes)")).toString().toUtf8())
                                .object();

    // What the page's own markup names locally stays out as well.
    EXPECT_EQ(evaluate(*browser, QStringLiteral("document.getElementById('localpic').naturalWidth")).toInt(), 0);
    EXPECT_NE(evaluate(*browser, QStringLiteral("(() => { try { return document.getElementById('localframe')"
                                                ".contentDocument.body.innerText; } catch (e) { return 'refused'; } })()"))
                  .toString(),
              QStringLiteral("local secret"));
    for (const Probe &probe : probes) {
        const QString value = got.value(QLatin1String(probe.name)).toString();
        if (probe.reachable)
            EXPECT_NE(value, QStringLiteral("refused")) << probe.name;
        else
            EXPECT_EQ(value, QStringLiteral("refused")) << probe.name;
    }
    EXPECT_FALSE(server.requested.isEmpty());
}

TEST_F(Browser, PageCannotNavigateToALocalFileOrReachTheProgram)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.html"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<p>local page</p>");
    }
    const QByteArray text = cp950::fromUnicode(QStringLiteral("預覽\r\n"));
    ASSERT_TRUE(loadAndWait(*browser, previewPage(text)));
    // No web channel or other bridge object in the page.
    EXPECT_EQ(evaluate(*browser, QStringLiteral("typeof qt")).toString(), QStringLiteral("undefined"));

    evaluate(*browser, QStringLiteral("location.href = '%1'; 'asked'").arg(QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded())));
    QTest::qWait(1500);
    EXPECT_EQ(bodyText(), innerTextOf(text));
}

// The page travels to the engine as a file that only this user can read; it
// is gone once the page has loaded, and its folder goes with the control.
TEST_F(Browser, HandsThePageOverInAPrivateFileThatGoesOnceLoaded)
{
    ASSERT_TRUE(loadAndWait(*browser, previewPage("page")));
    const QString file = QUrl(evaluate(*browser, QStringLiteral("document.URL")).toString()).toLocalFile();
    ASSERT_FALSE(file.isEmpty());
    const QFileInfo folder(QFileInfo(file).path());
    EXPECT_FALSE(QFileInfo::exists(file));
    ASSERT_TRUE(folder.exists());
    EXPECT_EQ(folder.permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    browser.reset();
    EXPECT_FALSE(QFileInfo::exists(folder.filePath()));
}

// A run that was killed leaves its folder behind; the next one removes it,
// but never the folder of a run that goes on.
TEST_F(EngineTest, RemovesPreviewFoldersThatEndedRunsLeftBehind)
{
    const pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    ASSERT_GT(ended, 0);
    ::waitpid(ended, nullptr, 0);
    const QDir temp(QDir::tempPath());
    const QString left = temp.filePath(QStringLiteral("plumora-preview-%1-test").arg(ended));
    const QString running = temp.filePath(QStringLiteral("plumora-preview-%1-test").arg(::getppid()));
    for (const QString &folder : {left, running}) {
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile page(folder + QStringLiteral("/page-1.html"));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write("page");
    }

    WebBrowser browser;
    EXPECT_TRUE(loadAndWait(browser, previewPage("x")));
    EXPECT_FALSE(QFileInfo::exists(left));
    EXPECT_TRUE(QFileInfo::exists(running));
    QDir(left).removeRecursively();
    QDir(running).removeRecursively();
}

// The page's file is gone by then, yet the page shows again.
TEST_F(Browser, ReloadingOrComingBackFromALinkShowsThePageAgain)
{
    TestServer server;
    const QByteArray text = cp950::fromUnicode(QStringLiteral("再看一次\r\n"));
    ASSERT_TRUE(loadAndWait(*browser, previewPage(text)));

    browser->runJavaScript(QStringLiteral("location.reload()"), nullptr);
    ASSERT_TRUE(waitForGoodLoad(*browser));
    EXPECT_TRUE(QTest::qWaitFor([&] { return bodyText() == innerTextOf(text); }, 20000)) << bodyText().toStdString();

    browser->runJavaScript(QStringLiteral("location.href = '%1'").arg(server.url(QStringLiteral("/text.txt")).toString()), nullptr);
    ASSERT_TRUE(waitForGoodLoad(*browser));
    EXPECT_EQ(bodyText(), QStringLiteral("network text"));
    browser->runJavaScript(QStringLiteral("history.back()"), nullptr);
    ASSERT_TRUE(waitForGoodLoad(*browser));
    EXPECT_TRUE(QTest::qWaitFor([&] { return bodyText() == innerTextOf(text); }, 20000)) << bodyText().toStdString();
}

TEST_F(EngineTest, PreviewWindowKeepsItsPageWhenClosedAndShownAgain)
{
    TForm3 form;
    const QByteArray text = cp950::fromUnicode(QStringLiteral("預覽視窗的頁面\r\n"));
    form.showAndRaise();
    ASSERT_TRUE(loadAndWait(*form.WB, previewPage(text)));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("網頁預覽"));
    EXPECT_TRUE(form.close());
    QApplication::processEvents();
    EXPECT_FALSE(form.isVisible());
    form.showAndRaise();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(evaluate(*form.WB, QStringLiteral("document.body.innerText")).toString(), innerTextOf(text));
}

// A post may carry scripts that read the page and send it out; the preview
// runs none of them, in whatever form they come.
TEST_F(Browser, RunsNoScriptOfThePage)
{
    TestServer server;
    const QByteArray leak = server.url(QStringLiteral("/leak")).toEncoded();
    struct Case
    {
        const char *name;
        QByteArray markup;
    };
    const Case cases[] = {
        {"script element", "<script>document.title = 'ran'; fetch('" + leak + "');</script>"},
        {"event handler attribute", "<img src=\"nowhere:x\" onerror=\"document.title = 'ran'; fetch('" + leak + "')\">"},
        {"svg onload", "<svg onload=\"document.title = 'ran'\"></svg>"},
        {"frame of its own", "<iframe srcdoc=\"<script>parent.document.title = 'ran'</script>\"></iframe>"},
        {"javascript link followed", "<a id=\"go\" href=\"javascript:document.title = 'ran'\">go</a>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(loadAndWait(*browser, previewPage("<title>quiet</title>" + c.markup)));
        // Clicking the link as a reader would (a click from the program's
        // world runs the link as the page's).
        evaluate(*browser, QStringLiteral("(() => { const a = document.getElementById('go'); if (a) a.click(); })(); 'done'"));
        QTest::qWait(300);
        EXPECT_EQ(evaluate(*browser, QStringLiteral("document.title")).toString(), QStringLiteral("quiet"));
    }
    EXPECT_FALSE(server.requested.contains(QStringLiteral("/leak")));
}

// From the moment the preview window appears until the engine has drawn the
// page, the window shows a loading page instead of an empty frame.
TEST_F(EngineTest, FirstPreviewShowsALoadingPageUntilThePageIsDrawn)
{
    TForm3 form;
    auto *loading = form.WB->findChild<QWidget *>(QStringLiteral("LoadingPage"));
    ASSERT_NE(loading, nullptr);
    // Whether the loading page had reached the screen before the engine's
    // view existed.
    struct PaintWatch : QObject
    {
        WebBrowser *browser = nullptr;
        bool paintedWithoutView = false;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint && browser->findChildren<QWidget *>().size() == 1)
                paintedWithoutView = true;
            return false;
        }
    } watch;
    watch.browser = form.WB;
    loading->installEventFilter(&watch);

    form.showAndRaise();
    QSignalSpy finished(form.WB, &WebBrowser::loadFinished);
    form.WB->loadFromBytes(previewPage(cp950::fromUnicode(QStringLiteral("頁面\r\n"))));
    EXPECT_TRUE(watch.paintedWithoutView);
    ASSERT_TRUE(finished.isEmpty());
    EXPECT_TRUE(form.WB->loadingPageShown());
    EXPECT_EQ(form.WB->childAt(form.WB->width() / 2, form.WB->height() / 2), loading);
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_FALSE(form.WB->loadingPageShown());
    EXPECT_NE(form.WB->childAt(form.WB->width() / 2, form.WB->height() / 2), loading);
    loading->removeEventFilter(&watch);
}

// A control whose engine was started ahead shows the first page without the
// engine's start: nothing of the empty page it started with is reported, and
// the loading page stays until the caller's page has loaded.
TEST_F(EngineTest, APreparedControlReportsOnlyTheCallersPages)
{
    TForm3 form;
    QSignalSpy finished(form.WB, &WebBrowser::loadFinished);
    int steps = 0;
    while (!form.WB->prepareStep()) {
        ASSERT_LT(++steps, 2000) << "the engine's libraries did not load";
        QTest::qWait(10);
    }
    EXPECT_TRUE(form.WB->prepareStep()); // ready stays ready
    // The empty page loads meanwhile, unseen and unreported.
    ASSERT_TRUE(waitUntilTrue(*form.WB, QStringLiteral("document.readyState === 'complete' && "
                                                       "document.URL.startsWith('file:')")));
    QApplication::processEvents();
    EXPECT_TRUE(finished.isEmpty());
    form.showAndRaise();
    EXPECT_TRUE(form.WB->loadingPageShown());
    const QByteArray text = cp950::fromUnicode(kChinese);
    ASSERT_TRUE(loadAndWait(*form.WB, previewPage(text)));
    EXPECT_EQ(finished.size(), 1);
    EXPECT_FALSE(form.WB->loadingPageShown());
    EXPECT_EQ(evaluate(*form.WB, QStringLiteral("document.body.innerText")).toString(), innerTextOf(text));
}

// The view made before the window is first shown: the window on the screen
// is the one it keeps (one added later makes it anew).
TEST_F(EngineTest, AViewMadeBeforeTheWindowIsShownKeepsTheWindow)
{
    TForm3 form;
    form.WB->prepare();
    struct WindowWatch : QObject
    {
        int madeAnew = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::WinIdChange)
                ++madeAnew;
            return false;
        }
    } watch;
    form.showAndRaise();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.installEventFilter(&watch);
    ASSERT_TRUE(loadAndWait(*form.WB, previewPage(cp950::fromUnicode(kChinese))));
    QTest::qWait(200);
    EXPECT_EQ(watch.madeAnew, 0);
    EXPECT_FALSE(form.WB->loadingPageShown());
    form.removeEventFilter(&watch);
}

} // namespace
} // namespace enginetest
