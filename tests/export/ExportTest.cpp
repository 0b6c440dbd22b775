// plotrax --export as a whole program: run the built executable without any display and
// read back the pictures it writes.

#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Outcome {
    int ExitCode = -1;
    std::string Out;
    std::string Err;
};

std::string Quoted(const std::string& text)
{
    std::string q = "'";
    for (char c : text)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The bytes of a regular file ("" for anything else, such as /dev/full).
std::string ReadText(const std::string& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return {};
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class ExportTest : public ::testing::Test {
protected:
    // Runs `program` with `args` and no display at all: neither X, nor Wayland, nor a Qt
    // platform chosen in the environment.
    // `environment` is more for env(1): "-u NAME" first, then "NAME=value". `shell` runs
    // before the program, in the same shell (limits, signals, standard input); `out` and
    // `err` replace the files that standard output and standard error go to.
    Outcome Start(const std::string& program, const std::vector<std::string>& args, const std::string& environment = "",
                  const std::string& shell = "", std::string out = "", std::string err = "")
    {
        if (out.empty())
            out = Path("stdout.txt");
        if (err.empty())
            err = Path("stderr.txt");
        std::string command = shell + Command(program, args, environment) + " >" + Quoted(out) + " 2>" + Quoted(err);
        int status = std::system(("sh -c " + Quoted(command)).c_str());
        Outcome run;
        run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.Out = ReadText(out);
        run.Err = ReadText(err);
        return run;
    }

    // The shell text that runs `program` with `args` as Start does, without its redirections.
    static std::string Command(const std::string& program, const std::vector<std::string>& args,
                               const std::string& environment = "")
    {
        // Under the leak checker, its summary of suppressed system-library leaks would
        // otherwise land on standard error.
        const char* lsan = std::getenv("LSAN_OPTIONS");
        std::string leakOptions = std::string(lsan != nullptr ? lsan : "") + ":print_suppressions=0";
        std::string command = " env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + environment + " LSAN_OPTIONS=" + Quoted(leakOptions) + " "
            + Quoted(program);
        for (const std::string& arg : args)
            command += " " + Quoted(arg);
        return command;
    }

    Outcome Plotrax(const std::vector<std::string>& args, const std::string& environment = "")
    {
        return Start(PLOTRAX_EXE, args, environment);
    }

    // Plotrax with `input`, shell text such as "seq 10 |", in front of it.
    Outcome PlotraxAfter(const std::string& input, const std::vector<std::string>& args)
    {
        return Start(PLOTRAX_EXE, args, "", input);
    }

    // The names in the test's folder other than the files a run leaves there itself.
    std::vector<std::string> FolderNames() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Dir.path().toStdString())) {
            std::string name = entry.path().filename().string();
            if (name != "stdout.txt" && name != "stderr.txt")
                names.push_back(std::move(name));
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // The labels the recording backend records for the same files in a 350 x 300 area.
    std::vector<std::string> RecordedLabels(const std::vector<std::string>& files)
    {
        std::vector<std::string> args { "350", "300" };
        args.insert(args.end(), files.begin(), files.end());
        Outcome run = Start(RECORDED_LABELS_EXE, args);
        EXPECT_EQ(run.ExitCode, 0) << run.Err;
        std::vector<std::string> labels;
        std::istringstream lines(run.Out);
        for (std::string line; std::getline(lines, line);) {
            EXPECT_GE(line.size(), 2u);
            labels.push_back(line.substr(1, line.size() - 2));
        }
        return labels;
    }

    std::string Path(const char* name) const { return Dir.filePath(name).toStdString(); }
    static std::string Fixture(const char* name) { return std::string(EXPORT_FIXTURES) + "/" + name; }

    QTemporaryDir Dir;
};

TEST_F(ExportTest, WritesAPngOfTheGraph)
{
    std::string png = Path("graph.png");
    Outcome run = Plotrax({ "--export", png, "--size", "350x300", Fixture("small.txt") });
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, "");

    QImage image(QString::fromStdString(png));
    ASSERT_FALSE(image.isNull());
    ASSERT_EQ(image.size(), QSize(350, 300));
    // The frame 42, 9, 325, 270 in the default black pen; white inside.
    EXPECT_EQ(image.pixelColor(42, 9), QColor(0, 0, 0));
    EXPECT_EQ(image.pixelColor(324, 269), QColor(0, 0, 0));
    EXPECT_EQ(image.pixelColor(0, 0), QColor(255, 255, 255));
    // The first vertical grid line, at x = 98, is dashed in red 4.
    int dash = 0, gap = 0;
    for (int y = 10; y < 269; ++y) {
        QColor c = image.pixelColor(98, y);
        dash += c == QColor(4, 0, 0);
        gap += c == QColor(255, 255, 255);
    }
    EXPECT_GT(dash, 20);
    EXPECT_GT(gap, 20);
    // The data set in red.
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            red += image.pixelColor(x, y) == QColor(255, 0, 0);
    EXPECT_GT(red, 100);
}

// --style and --color: the line alone, the markers alone, and both, in blue; what BOTH
// draws in blue is what one of the other two draws.
TEST_F(ExportTest, StyleAndColourChooseHowTheFilesAreDrawn)
{
    std::map<std::string, QImage> pictures;
    for (const std::string style : { "LINE", "POINTS", "BOTH" }) {
        const std::string png = Path((style + ".png").c_str());
        Outcome run = Plotrax({ "--export", png, "--size", "350x300", "--style", style, "--color", "BLUE", Fixture("small.txt") });
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        pictures[style] = QImage(QString::fromStdString(png));
        ASSERT_EQ(pictures[style].size(), QSize(350, 300));
    }
    const QColor blue(0, 0, 255);
    std::map<std::string, int> blues;
    int red = 0, unexplained = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 350; ++x) {
            for (const auto& [style, image] : pictures) {
                blues[style] += image.pixelColor(x, y) == blue;
                red += image.pixelColor(x, y) == QColor(255, 0, 0);
            }
            if (pictures["BOTH"].pixelColor(x, y) == blue && pictures["LINE"].pixelColor(x, y) != blue
                && pictures["POINTS"].pixelColor(x, y) != blue)
                ++unexplained;
        }
    EXPECT_GT(blues["LINE"], 50);
    EXPECT_GT(blues["POINTS"], 50);
    EXPECT_NE(pictures["LINE"], pictures["POINTS"]);
    EXPECT_NE(pictures["BOTH"], pictures["POINTS"]);
    EXPECT_EQ(red, 0);
    EXPECT_EQ(unexplained, 0);
}

TEST_F(ExportTest, DrawsIntoEightHundredBySixHundredByDefault)
{
    std::string png = Path("Graph.PNG");
    Outcome run = Plotrax({ "--export", png, Fixture("small.txt") });
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(QImage(QString::fromStdString(png)).size(), QSize(800, 600));
}

TEST_F(ExportTest, WritesAOnePagePdf)
{
    std::string pdf = Path("graph.pdf");
    Outcome run = Plotrax({ "--export", pdf, "--size", "350x300", Fixture("small.txt") });
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    std::string bytes = ReadText(pdf);
    EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
    EXPECT_NE(bytes.find("%%EOF"), std::string::npos);

    // One page, and the graph's labels on it as text.
    Outcome info = Start("pdfinfo", { pdf });
    if (info.ExitCode == 127) {
        // Inside make test, which installs them, a missing tool is a failure.
        const char* noSkip = std::getenv("PLOTRAX_NO_SKIP");
        if (noSkip != nullptr && std::string_view(noSkip) == "1")
            FAIL() << "pdfinfo and pdftotext (poppler-utils) are not installed";
        GTEST_SKIP() << "pdfinfo and pdftotext (poppler-utils) are not installed";
    }
    ASSERT_EQ(info.ExitCode, 0) << info.Err;
    EXPECT_TRUE(std::regex_search(info.Out, std::regex(R"((^|\n)Pages: +1\n)"))) << info.Out;
    Outcome text = Start("pdftotext", { pdf, "-" });
    ASSERT_EQ(text.ExitCode, 0) << text.Err;
    std::vector<std::string> words;
    std::istringstream page(text.Out);
    for (std::string word; page >> word;)
        words.push_back(word);
    std::vector<std::string> labels = RecordedLabels({ Fixture("small.txt") });
    ASSERT_FALSE(labels.empty());
    for (std::string label : labels) {
        label.erase(0, label.find_first_not_of(' '));
        EXPECT_NE(std::find(words.begin(), words.end(), label), words.end()) << "[" << label << "] in\n" << text.Out;
    }
}

struct SvgText {
    std::string Text;
    bool Preserved = false;  // xml:space="preserve"
};

// The texts of the SVG's text elements in document order; `shapes` counts the vector
// shapes, `images` the embedded pictures.
std::vector<SvgText> ReadSvg(const std::string& path, int& shapes, int& images)
{
    QFile file(QString::fromStdString(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    std::vector<SvgText> texts;
    shapes = images = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        QString name = xml.name().toString();
        if (name == "text") {
            SvgText t;
            t.Preserved = xml.attributes().value("http://www.w3.org/XML/1998/namespace", "space") == QString("preserve");
            t.Text = xml.readElementText(QXmlStreamReader::IncludeChildElements).toStdString();
            texts.push_back(t);
        } else if (name == "path" || name == "polyline" || name == "line" || name == "rect" || name == "polygon") {
            ++shapes;
        } else if (name == "image") {
            ++images;
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return texts;
}

class ExportSvg : public ExportTest, public ::testing::WithParamInterface<std::vector<const char*>> {};

TEST_P(ExportSvg, KeepsTheRecordedLabelsAsTextAndTheLinesAsShapes)
{
    std::vector<std::string> files;
    for (const char* name : GetParam())
        files.push_back(Fixture(name));
    std::string svg = Path("graph.svg");
    std::vector<std::string> args { "--export", svg, "--size", "350x300" };
    args.insert(args.end(), files.begin(), files.end());
    Outcome run = Plotrax(args);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Err, "");

    int shapes = 0, images = 0;
    std::vector<SvgText> texts = ReadSvg(svg, shapes, images);
    std::vector<std::string> recorded = RecordedLabels(files);
    ASSERT_EQ(recorded.size(), 12u);
    std::vector<std::string> written;
    for (const SvgText& t : texts) {
        written.push_back(t.Text);
        if (!t.Text.empty() && t.Text.front() == ' ') {
            EXPECT_TRUE(t.Preserved) << "[" << t.Text << "] keeps its leading blank";
        }
    }
    EXPECT_EQ(written, recorded);
    EXPECT_GT(shapes, 0);
    EXPECT_EQ(images, 0);

    // The labels name the generic family, which every viewer has.
    const std::string bytes = ReadText(svg);
    const std::regex family(R"re(font-family="([^"]*)")re");
    int families = 0;
    for (auto it = std::sregex_iterator(bytes.begin(), bytes.end(), family); it != std::sregex_iterator(); ++it, ++families)
        EXPECT_EQ((*it)[1], "sans-serif");
    EXPECT_GT(families, 0);
}

INSTANTIATE_TEST_SUITE_P(Files, ExportSvg,
    ::testing::Values(std::vector<const char*> {}, std::vector<const char*> { "small.txt" },
        std::vector<const char*> { "small.txt", "second.txt" }),
    [](const ::testing::TestParamInfo<std::vector<const char*>>& info) {
        return std::string(info.param.empty() ? "NoFile" : info.param.size() == 1 ? "OneFile" : "TwoFiles");
    });

// The root element's attributes of an SVG file.
QXmlStreamAttributes SvgRoot(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement)
            return xml.attributes();
    ADD_FAILURE() << "no element in " << path;
    return {};
}

// An SVG length in inches: "92.6042mm", "350px" or "350".
double SvgInches(QStringView length)
{
    bool ok = false;
    double value = 0;
    if (length.endsWith(u"mm"))
        value = length.chopped(2).toDouble(&ok) / 25.4;
    else
        value = (length.endsWith(u"px") ? length.chopped(2) : length).toDouble(&ok) / 96;
    EXPECT_TRUE(ok) << length.toString().toStdString();
    return value;
}

// Whatever the format and the scale, a picture of W x H units is W/96 x H/96 inches; the
// device area grows with the scale (a PNG's to whole pixels, at 96 x scale pixels an
// inch). An odd height gives a PDF page of no whole points.
TEST_F(ExportTest, EveryFormatIsOneNinetySixthInchAUnitAtEveryScale)
{
    constexpr double wide = 350.0 / 96, high = 301.0 / 96;
    const struct {
        const char* Scale;
        double PixelsPerInch;
        int Width, Height;  // the device area
    } scales[] = { { "1", 96, 350, 301 }, { "1.5", 144, 525, 452 }, { "2", 192, 700, 602 } };
    for (const auto& s : scales) {
        SCOPED_TRACE(std::string("--scale ") + s.Scale);
        const std::string png = Path("p.png"), svg = Path("p.svg"), pdf = Path("p.pdf");
        for (const std::string& out : { png, svg, pdf }) {
            Outcome run = Plotrax({ "--export", out, "--size", "350x301", "--scale", s.Scale, Fixture("small.txt") });
            ASSERT_EQ(run.ExitCode, 0) << out << ": " << run.Err;
        }

        QImage image(QString::fromStdString(png));
        EXPECT_EQ(image.size(), QSize(s.Width, s.Height));
        EXPECT_NEAR(image.dotsPerMeterX() * 0.0254, s.PixelsPerInch, 0.02);
        EXPECT_NEAR(image.dotsPerMeterY() * 0.0254, s.PixelsPerInch, 0.02);

        QXmlStreamAttributes root = SvgRoot(svg);
        EXPECT_NEAR(SvgInches(root.value("width")), wide, 0.0001);
        EXPECT_NEAR(SvgInches(root.value("height")), high, 0.0001);
        EXPECT_EQ(root.value("viewBox").toString().toStdString(),
                  "0 0 " + std::to_string(s.Width) + " " + std::to_string(s.Height));

        Outcome info = Start("pdfinfo", { pdf });
        ASSERT_EQ(info.ExitCode, 0) << info.Err;
        std::smatch page;
        ASSERT_TRUE(std::regex_search(info.Out, page, std::regex(R"(Page size: +([0-9.]+) x ([0-9.]+) pts)"))) << info.Out;
        EXPECT_NEAR(std::stod(page[1]) / 72, wide, 0.0001) << page[0];
        EXPECT_NEAR(std::stod(page[2]) / 72, high, 0.0001) << page[0];
    }
}

// The rows of the label at the top left, above the frame's first grid line, that hold
// any dark pixel.
int TopLabelInkRows(const QImage& image, int frameLeft, int firstGridLine)
{
    int rows = 0;
    for (int y = 0; y < firstGridLine; ++y) {
        bool ink = false;
        for (int x = 0; x < frameLeft - 2; ++x)
            ink = ink || qGray(image.pixel(x, y)) < 128;
        rows += ink;
    }
    return rows;
}

TEST_F(ExportTest, ScaleKeepsTheLayoutWithAFontAsMuchLarger)
{
    const std::string plain = Path("plain.png"), one = Path("one.png"), two = Path("two.png");
    for (const auto& args : std::vector<std::vector<std::string>> {
             { "--export", plain, "--size", "350x300", Fixture("small.txt") },
             { "--export", one, "--size", "350x300", "--scale", "1", Fixture("small.txt") },
             { "--export", two, "--size", "350x300", "--scale=2", Fixture("small.txt") } }) {
        Outcome run = Plotrax(args);
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        EXPECT_EQ(run.Err, "");
    }
    QImage atOne(QString::fromStdString(one));
    QImage atTwo(QString::fromStdString(two));
    EXPECT_EQ(atOne, QImage(QString::fromStdString(plain))) << "scale 1 is the picture without a scale";
    EXPECT_EQ(atOne.dotsPerMeterX(), 3780);
    EXPECT_EQ(atTwo.dotsPerMeterX(), 7559) << "192 dpi, to the nearest pixel a metre";

    // The frame 42, 9, 325, 270 at scale 1 lies at twice those places at scale 2.
    ASSERT_EQ(atTwo.size(), QSize(700, 600));
    for (QPoint corner : { QPoint(84, 18), QPoint(650, 18), QPoint(84, 539), QPoint(650, 539) })
        EXPECT_EQ(atTwo.pixelColor(corner), QColor(0, 0, 0)) << corner.x() << "," << corner.y();
    EXPECT_EQ(atTwo.pixelColor(83, 17), QColor(255, 255, 255));

    // The label's text stands twice as high.
    const int low = TopLabelInkRows(atOne, 42, 9 + 52);
    const int high = TopLabelInkRows(atTwo, 84, 18 + 104);
    EXPECT_GE(low, 6);
    EXPECT_GE(high, 2 * low - 2);
    EXPECT_LE(high, 2 * low + 1);
}

// The rect elements inside groups stroked in `color`: the point markers of a data set.
int MarkersIn(const std::string& svg, const QString& color)
{
    QFile file(QString::fromStdString(svg));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    std::vector<QString> strokes { QString() };
    int markers = 0;
    while (!xml.atEnd()) {
        QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            QString stroke = xml.attributes().hasAttribute("stroke") ? xml.attributes().value("stroke").toString()
                                                                      : strokes.back();
            markers += xml.name() == u"rect" && stroke == color;
            strokes.push_back(stroke);
        } else if (token == QXmlStreamReader::EndElement) {
            strokes.pop_back();
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return markers;
}

TEST_F(ExportTest, ReadsTheDataFromStandardInput)
{
    const std::string piped = Path("piped.svg"), named = Path("named.svg"), ten = Path("ten.txt");
    Outcome run = PlotraxAfter("seq 10 |", { "--export", piped, "-" });
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(MarkersIn(piped, "#ff0000"), 5);

    ASSERT_EQ(std::system(("seq 10 >" + Quoted(ten)).c_str()), 0);
    ASSERT_EQ(Plotrax({ "--export", named, ten }).ExitCode, 0);
    EXPECT_EQ(ReadText(piped), ReadText(named)) << "the same picture as from a file";
}

// A pipe gives its bytes in pieces far smaller than the data: all of them are read.
TEST_F(ExportTest, ReadsStandardInputToItsEnd)
{
    const std::string big = Path("big.txt"), svg = Path("big.svg");
    ASSERT_EQ(std::system(("seq 1 300001 >" + Quoted(big)).c_str()), 0);
    Outcome run = PlotraxAfter("cat " + Quoted(big) + " |", { "--export", svg, "--size", "350x300", Fixture("small.txt"), "-" });
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    int shapes = 0, images = 0;
    std::vector<std::string> written;
    for (const SvgText& t : ReadSvg(svg, shapes, images))
        written.push_back(t.Text);
    EXPECT_EQ(written, RecordedLabels({ Fixture("small.txt"), big }));
}

TEST_F(ExportTest, ReportsAClosedStandardInput)
{
    const std::string png = Path("out.png");
    Outcome run = PlotraxAfter("exec 0<&-; timeout 30", { "--export", png, "-" });
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Err, "plotrax: Reading standard input failed: Bad file descriptor.\n"
                       "plotrax: could not load standard input; no picture written\n");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(png)));
}

TEST_F(ExportTest, RefusesBadArguments)
{
    struct Row {
        std::vector<std::string> Args;
        const char* Says;
    };
    std::string out = Path("out.png");
    const Row rows[] = {
        { { "--export", Path("out.bmp") }, ".png, .svg or .pdf" },
        { { "--export" }, "needs a value" },
        { { "--export", out, "--size", "0x600" }, "--size" },
        { { "--export", out, "--size", "800" }, "--size" },
        { { "--export", out, "--size", "800x600x2" }, "--size" },
        { { "--export", out, "--size", "40000x600" }, "--size" },
        { { "--export", out, "--frobnicate" }, "unknown option" },
        { { "--export", out, "--export", Path("other.png") }, "twice" },
        { { "--size", "800x600", Fixture("small.txt") }, "--export" },
        { { "--export", out, "--scale", "0" }, "--scale" },
        { { "--export", out, "--size", "20000x10", "--scale", "2" }, "--scale 2 does not fit" },
        { { "--export", out, "-", "--", "-" }, "standard input (-) can be read only once" },
    };
    for (const Row& row : rows) {
        std::string line;
        for (const std::string& arg : row.Args)
            line += arg + " ";
        SCOPED_TRACE(line);
        Outcome run = Plotrax(row.Args);
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_NE(run.Err.find(row.Says), std::string::npos) << run.Err;
        EXPECT_FALSE(QFile::exists(QString::fromStdString(out)));
    }
}

TEST_F(ExportTest, ReportsAFileThatCannotBeLoaded)
{
    std::string png = Path("out.png");
    // A control byte in a name is shown escaped, so that it cannot steer the terminal.
    const std::pair<std::string, std::string> rows[] = {
        { Path("missing.txt"), Path("missing.txt") },
        { Path("esc2\x1b[2J.txt"), Path("esc2") + "\\x1B[2J.txt" },
    };
    for (const auto& [missing, shown] : rows) {
        Outcome run = Plotrax({ "--export", png, Fixture("small.txt"), missing });
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_EQ(run.Err, "plotrax: File " + shown + " not found\nplotrax: could not load " + shown +
                               "; no picture written\n");
        EXPECT_FALSE(QFile::exists(QString::fromStdString(png))) << "no picture from a failed load";
    }
}

// A file that stops at a bad token is not read whole: its message, and no picture either.
// Nothing said claims that its points were loaded.
TEST_F(ExportTest, ReportsAFileReadOnlyInPart)
{
    std::string png = Path("out.png");
    std::string bad = Path("bad.txt");
    std::ofstream(bad) << "1 2\n3 x4\n";
    Outcome run = Plotrax({ "--export", png, bad, Fixture("small.txt") });
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Err, "plotrax: Line 2 of file " + bad + ": \"x4\" is not a number.\nplotrax: could not load " + bad +
                           "; no picture written\n");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(png)));
}

// A table with a header and rows without their chosen column draws what the plain file of
// the same points draws; the skipped rows are a warning, one line per file.
TEST_F(ExportTest, TablesDrawTheirRowsAndTellTheSkippedOnes)
{
    const std::string plain = Path("plain.txt");
    std::ofstream(plain) << "0 1.5\n1 -2\n2 3\n";
    const std::string csv = Path("log.CSV");
    std::ofstream(csv) << "time;\"level; dB\"\r\n0;1.5\r\n;4\r\n1;-2\r\n2; 3\r\n3\r\n";
    const std::string notes = Path("notes.txt");
    std::ofstream(notes) << "# run 4\nrow a b c\n0 x 1.5 # start\n1 y -2\n2 z 3\n3 w\n";
    const std::string expected = Path("expected.png");
    ASSERT_EQ(Plotrax({ "--export", expected, plain }).ExitCode, 0);

    const std::vector<std::vector<std::string>> runs = {
        { csv }, { "--skip=2", "--comment", "#", "--columns", "1,3", notes } };
    for (const std::vector<std::string>& files : runs) {
        SCOPED_TRACE(files.back());
        const std::string png = Path("table.png");
        std::vector<std::string> args { "--export", png };
        args.insert(args.end(), files.begin(), files.end());
        Outcome run = Plotrax(args);
        EXPECT_EQ(run.ExitCode, 0);
        const char* count = files.back() == csv ? "2 rows" : "1 row";
        const char* verb = files.back() == csv ? " were skipped: their" : " was skipped: its";
        EXPECT_EQ(run.Err, "plotrax: " + std::string(count) + " of file " + files.back() + verb +
                               " chosen column is empty or missing.\n");
        EXPECT_EQ(QImage(QString::fromStdString(png)), QImage(QString::fromStdString(expected)));
    }

    Outcome both = Plotrax({ "--export", Path("both.png"), csv, csv });
    EXPECT_EQ(std::count(both.Err.begin(), both.Err.end(), '\n'), 2) << both.Err;
}

// Bounds that cannot get their margin are drawn without it: a warning, told once per axis
// however many files keep them so, and the picture is written.
TEST_F(ExportTest, BoundsWithoutRoomForTheirMarginAreAWarning)
{
    std::string png = Path("out.png");
    std::string wide = Path("wide.txt");
    std::ofstream(wide) << "1.7e38 1 1.6e38 2\n";
    Outcome run = Plotrax({ "--export", png, wide, wide, Fixture("small.txt") });
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Err, "plotrax: With file " + wide + " the X axis would reach beyond the range of numbers "
                       "(about 1.7E+38): it is shown without a margin.\n");
    EXPECT_FALSE(QImage(QString::fromStdString(png)).isNull());
}

// The picture goes to exactly the name given, whatever bytes it holds, up to the longest
// name a folder takes (255 bytes), new or over an old file of that name.
TEST_F(ExportTest, WritesToTheNameAsItsBytes)
{
    const std::string longest = std::string(251, 'a') + ".png";
    const std::pair<std::string, bool> rows[] = { { "inv\xff\xfe.png", false }, { longest, false }, { longest, true } };
    for (const auto& [name, old] : rows) {
        SCOPED_TRACE(name.size());
        const std::string path = Dir.path().toStdString() + "/" + name;
        ::unlink(path.c_str());
        if (old)
            std::ofstream(path) << "old picture";
        Outcome run = Plotrax({ "--export", path, Fixture("small.txt") });
        EXPECT_EQ(run.ExitCode, 0) << run.Err;
        EXPECT_EQ(FolderNames(), std::vector<std::string> { name });
        EXPECT_EQ(ReadText(path).substr(0, 4), "\x89PNG");
        ::unlink(path.c_str());
    }
}

// A picture file that is one of the data files, by any name, would destroy it: refused
// before anything is read or written.
TEST_F(ExportTest, RefusesToWriteOverADataFile)
{
    const std::string data = Path("same.png");
    const std::string bytes = "1 2\n3 4\n";
    std::ofstream(data) << bytes;
    ASSERT_EQ(::symlink(data.c_str(), Path("link.png").c_str()), 0);
    ASSERT_EQ(::link(data.c_str(), Path("hard.png").c_str()), 0);
    const std::pair<std::string, std::string> rows[] = {
        { data, data }, { Path("link.png"), data }, { Path("hard.png"), data }, { data, Path("link.png") } };
    for (const auto& [output, input] : rows) {
        SCOPED_TRACE(output + " from " + input);
        Outcome run = Plotrax({ "--export", output, Fixture("small.txt"), input });
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_EQ(run.Err, "plotrax: the picture file " + output + " is the data file " + input +
                               ": drawing it would write over its data\n");
        EXPECT_EQ(ReadText(data), bytes);
    }
    // Standard input ("-") read from the picture file.
    Outcome run = Start(PLOTRAX_EXE, { "--export", data, "-" }, "", "exec <" + Quoted(data) + ";");
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_EQ(run.Err, "plotrax: the picture file " + data + " is the data file -: drawing it would write over its data\n");
    EXPECT_EQ(ReadText(data), bytes);
}

// A picture that cannot be written says why, and leaves nothing of itself behind: an old
// file of that name stays as it was.
TEST_F(ExportTest, ReportsAPictureThatCannotBeWritten)
{
    ASSERT_TRUE(QDir(Dir.path()).mkdir("folder.png"));
    ASSERT_EQ(::symlink("/dev/full", Path("full.png").c_str()), 0);
    const std::string old = Path("old.png");
    std::ofstream(old) << "old picture";
    struct Row {
        std::string Output;
        std::string Shell;  // run first, in the program's shell
        std::string Reason;
    };
    const Row rows[] = {
        { Path("no-such-folder/out.png"), "", std::strerror(ENOENT) },
        { Path("folder.png"), "", std::strerror(EISDIR) },
        { Path("full.png"), "", std::strerror(ENOSPC) },
        // A file size limit of 1 KiB (ignoring the signal that would end the program).
        { old, "trap '' XFSZ; ulimit -f 1;", std::strerror(EFBIG) },
    };
    const std::vector<std::string> before = FolderNames();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Output);
        Outcome run = Start(PLOTRAX_EXE, { "--export", row.Output, Fixture("small.txt") }, "", row.Shell);
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_EQ(run.Err, "plotrax: could not write " + row.Output + ": " + row.Reason + "\n");
        EXPECT_EQ(FolderNames(), before);
    }
    EXPECT_EQ(ReadText(old), "old picture");
}

#ifndef PLOTRAX_SANITIZED  // the address sanitizer needs far more address space than the cap leaves
// A picture larger than the memory there is: said so, and nothing written.
TEST_F(ExportTest, APictureTooLargeForMemoryIsToldAndNotWritten)
{
    const std::string png = Path("huge.png");
    Outcome run = Start(PLOTRAX_EXE, { "--export", png, "--size", "32767x32767", Fixture("small.txt") }, "",
        "ulimit -v 3000000;");
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Err, "plotrax: not enough memory for a 32767x32767 picture; no picture written\n");
    EXPECT_EQ(FolderNames(), std::vector<std::string> {});
}
#endif

// Whether the tests that need a second user can run: as root, acting as nobody through
// setpriv. By hand as another user they are skipped; inside `make test` they must run.
bool SecondUserAt(std::string& why)
{
    if (::geteuid() == 0 && std::system("command -v setpriv >/dev/null && id nobody >/dev/null 2>&1") == 0)
        return true;
    why = "needs root, setpriv and the user nobody";
    return false;
}
#define NEEDS_SECOND_USER()                                                 \
    do {                                                                    \
        std::string why;                                                    \
        if (!SecondUserAt(why)) {                                           \
            if (const char* strict = std::getenv("PLOTRAX_NO_SKIP"); strict != nullptr && std::string(strict) == "1") \
                FAIL() << why;                                              \
            GTEST_SKIP() << why;                                            \
        }                                                                   \
    } while (false)

constexpr const char* AsNobody = "setpriv --reuid=nobody --regid=nogroup --clear-groups";
constexpr uid_t Nobody = 65534;

// A picture is written to its name as a shell's `>` would write it: only a plain file of
// the user's, writable, with one link, in a folder the user can write, is replaced (atomically);
// anything else is written through the name, so links are followed by the kernel with its
// protections, and links and owners stay.
TEST_F(ExportTest, WritesThroughNamesAsAShellWould)
{
    NEEDS_SECOND_USER();
    // The other user must reach the program, its data and the names: a folder of its own
    // in /tmp holds copies of the first two (the build tree may be closed to others).
    struct OpenFolder {
        std::string Path;
        ~OpenFolder() { std::filesystem::remove_all(Path); }
    } open { [] { char name[] = "/tmp/plotrax-names-XXXXXX"; return std::string(::mkdtemp(name) ? name : ""); }() };
    ASSERT_FALSE(open.Path.empty());
    const std::string top = open.Path;
    ASSERT_EQ(::chmod(top.c_str(), 0755), 0);
    const std::string program = top + "/plotrax", data = top + "/small.txt";
    std::filesystem::copy_file(PLOTRAX_EXE, program);
    std::filesystem::copy_file(Fixture("small.txt"), data);
    ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(data.c_str(), 0644), 0);
    const auto Path = [&](const char* name) { return top + "/" + name; };
    const std::string old = "old picture";
    struct stat status {};
    const auto inode = [&](const std::string& path) { return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0; };
    const auto owner = [&](const std::string& path) { return ::stat(path.c_str(), &status) == 0 ? status.st_uid : 0; };
    const auto isLink = [&](const std::string& path) { return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode); };
    const auto isPng = [](const std::string& path) { return ReadText(path).substr(0, 4) == "\x89PNG"; };
    const auto run = [&](const std::string& output, const std::string& shell = "") {
        // A runtime folder named for root is none of the other user's.
        return Start(program, { "--export", output, "--size", "40x30", data }, "-u XDG_RUNTIME_DIR", shell);
    };

    {
        SCOPED_TRACE("a link writes the file it names, which keeps its inode");
        const std::string target = Path("target.png"), link = Path("link.png");
        std::ofstream(target) << old;
        ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
        const ino_t before = inode(target);
        Outcome out = run(link);
        EXPECT_EQ(out.ExitCode, 0) << out.Err;
        EXPECT_TRUE(isLink(link));
        EXPECT_TRUE(isPng(target));
        EXPECT_EQ(inode(target), before);
    }
    {
        SCOPED_TRACE("a dangling link creates the file it names");
        const std::string target = Path("made.png"), link = Path("dangling.png");
        ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
        Outcome out = run(link);
        EXPECT_EQ(out.ExitCode, 0) << out.Err;
        EXPECT_TRUE(isLink(link));
        EXPECT_TRUE(isPng(target));
    }
    {
        SCOPED_TRACE("a file of two links keeps both");
        const std::string one = Path("one.png"), two = Path("two.png");
        std::ofstream(one) << old;
        ASSERT_EQ(::link(one.c_str(), two.c_str()), 0);
        Outcome out = run(one);
        EXPECT_EQ(out.ExitCode, 0) << out.Err;
        EXPECT_EQ(inode(one), inode(two));
        EXPECT_TRUE(isPng(two));
    }
    {
        SCOPED_TRACE("a file of another user's keeps its owner");
        const std::string theirs = Path("theirs.png");
        std::ofstream(theirs) << old;
        ASSERT_EQ(::chown(theirs.c_str(), Nobody, Nobody), 0);
        Outcome out = run(theirs);
        EXPECT_EQ(out.ExitCode, 0) << out.Err;
        EXPECT_EQ(owner(theirs), Nobody);
        EXPECT_TRUE(isPng(theirs));
    }
    {
        SCOPED_TRACE("for root, as for a shell, a write-protected file is writable");
        const std::string locked = Path("locked.png");
        std::ofstream(locked) << old;
        ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
        Outcome out = run(locked);
        EXPECT_EQ(out.ExitCode, 0) << out.Err;
        EXPECT_TRUE(isPng(locked));
        ASSERT_EQ(::stat(locked.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0444u);
    }
    {
        SCOPED_TRACE("a write-protected file of the user's is refused, never replaced");
        const std::string mine = Path("mine");
        ASSERT_EQ(::mkdir(mine.c_str(), 0755), 0);
        ASSERT_EQ(::chown(mine.c_str(), Nobody, Nobody), 0);
        const std::string locked = mine + "/locked.png";
        std::ofstream(locked) << old;
        ASSERT_EQ(::chown(locked.c_str(), Nobody, Nobody), 0);
        ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
        Outcome out = run(locked, AsNobody);
        EXPECT_EQ(out.ExitCode, 1);
        EXPECT_EQ(out.Err, "plotrax: could not write " + locked + ": Permission denied\n");
        EXPECT_EQ(ReadText(locked), old);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(mine), std::filesystem::directory_iterator()), 1)
            << "nothing left beside it";
    }
    {
        SCOPED_TRACE("a link another user made in a shared sticky folder is not followed");
        const std::string shared = Path("shared");
        ASSERT_EQ(::mkdir(shared.c_str(), 0755), 0);
        ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
        const std::string secret = Path("secret"), planted = shared + "/x.png", own = shared + "/own.png";
        std::ofstream(secret) << old;
        ASSERT_EQ(std::system((std::string(AsNobody) + " ln -s " + Quoted(secret) + " " + Quoted(planted)).c_str()), 0);
        ASSERT_EQ(::lstat(planted.c_str(), &status), 0);
        ASSERT_EQ(status.st_uid, Nobody);
        Outcome out = run(planted);
        EXPECT_EQ(out.ExitCode, 1);
        EXPECT_EQ(out.Err, "plotrax: could not write " + planted +
                               ": it is a link that another user made in a shared folder, and it is not followed\n");
        EXPECT_EQ(ReadText(secret), old);
        EXPECT_TRUE(isLink(planted));
        // The user's own link there is followed.
        const std::string target = Path("own-target.png");
        ASSERT_EQ(::symlink(target.c_str(), own.c_str()), 0);
        out = run(own);
        EXPECT_EQ(out.ExitCode, 0) << out.Err;
        EXPECT_TRUE(isPng(target));
    }
    {
        SCOPED_TRACE("a write that fails after the file was cut open says it is damaged");
        const std::string one = Path("big-one.png"), two = Path("big-two.png");
        std::ofstream(one) << old;
        ASSERT_EQ(::link(one.c_str(), two.c_str()), 0);
        Outcome out = Start(program, { "--export", one, "--size", "2000x2000", data }, "",
            "trap '' XFSZ; ulimit -f 1;");
        EXPECT_EQ(out.ExitCode, 1);
        EXPECT_EQ(out.Err, "plotrax: could not write " + one + ": " + std::strerror(EFBIG) + "; the file is now damaged\n");
    }
}

// Starts plotrax with `args`, no display, no runtime folder named and TMPDIR at
// `temporary`, standard error to `err`; its process id.
pid_t Spawn(const std::vector<std::string>& args, const std::string& temporary, int err)
{
    std::vector<std::string> environment;
    for (char** name = environ; *name != nullptr; ++name) {
        const std::string_view entry(*name);
        const std::string_view key = entry.substr(0, entry.find('='));
        if (key != "DISPLAY" && key != "WAYLAND_DISPLAY" && key != "QT_QPA_PLATFORM" && key != "XDG_RUNTIME_DIR"
            && key != "TMPDIR")
            environment.emplace_back(entry);
    }
    environment.push_back("TMPDIR=" + temporary);
    std::vector<char*> envp, argv { const_cast<char*>(PLOTRAX_EXE) };
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> copies(args);
    for (std::string& arg : copies)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const rlimit noCore { 0, 0 };
        ::setrlimit(RLIMIT_CORE, &noCore);  // SIGQUIT would leave a core file
        for (const int signal : { SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE })
            ::signal(signal, SIG_DFL);
        ::dup2(err, STDERR_FILENO);
        ::execve(PLOTRAX_EXE, argv.data(), envp.data());
        ::_exit(127);
    }
    return pid;
}

// A signal that ends an export while it writes its picture beside the name leaves neither
// that file nor the runtime folder behind, and the program still ends by that signal. The
// program is stopped the moment the file beside the name appears (inotify); the signal is
// sent only while that file is still there, so it surely comes during the writing (the
// picture is encoded before the file is made, so the writing itself is short: a run whose
// file is gone before the program could be stopped is made again).
TEST_F(ExportTest, ASignalDuringTheWritingLeavesNothingBehind)
{
    const std::string big = Path("big.txt"), temporary = Path("tmp"), out = Path("out");
    ASSERT_EQ(std::system(("seq 1 300001 >" + Quoted(big)).c_str()), 0);
    ASSERT_TRUE(std::filesystem::create_directory(temporary));
    ASSERT_TRUE(std::filesystem::create_directory(out));
    const std::string svg = out + "/big.svg";
    for (const int signal : { SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE }) {
        SCOPED_TRACE(strsignal(signal));
        bool sent = false;
        for (int attempt = 0; attempt < 20 && !sent; ++attempt) {
            std::filesystem::remove_all(out);
            std::filesystem::create_directory(out);
            const int watch = ::inotify_init1(IN_CLOEXEC);
            ASSERT_GE(watch, 0);
            ASSERT_GE(::inotify_add_watch(watch, out.c_str(), IN_CREATE), 0);
            const int err = ::open(Path("stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            const pid_t pid = Spawn({ "--export", svg, big }, temporary, err);
            ::close(err);
            ASSERT_GT(pid, 0);
            bool seen = false;
            alignas(inotify_event) char events[4096];
            pollfd ready { watch, POLLIN, 0 };
            while (!seen && ::poll(&ready, 1, 60000) == 1) {
                const ssize_t got = ::read(watch, events, sizeof events);
                for (ssize_t at = 0; at < got && !seen;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                    if (event->len > 0 && std::string_view(event->name).starts_with(".big.svg.")) {
                        seen = true;
                        ::kill(pid, SIGSTOP);
                        if (std::filesystem::exists(out + "/" + event->name))
                            sent = ::kill(pid, signal) == 0;
                        ::kill(pid, SIGCONT);
                    }
                    at += ssize_t(sizeof(inotify_event) + event->len);
                }
            }
            ::close(watch);
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            ASSERT_TRUE(seen) << "no file was written beside the name";
            if (!sent)
                continue;
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status << ": "
                                                                            << ReadText(Path("stderr.txt"));
            EXPECT_TRUE(std::filesystem::is_empty(out)) << "a picture or part of one is left";
            EXPECT_TRUE(std::filesystem::is_empty(temporary)) << "the runtime folder is left";
        }
        EXPECT_TRUE(sent) << "the program never could be stopped while it wrote";
        std::filesystem::remove_all(temporary);
        std::filesystem::create_directory(temporary);
    }
}

// Standard error that nobody reads any more ends the program by SIGPIPE at its first
// message, as it would any program: the runtime folder goes with it.
TEST_F(ExportTest, StandardErrorThatNobodyReadsLeavesNoRuntimeFolder)
{
    const std::string temporary = Path("tmp");
    ASSERT_TRUE(std::filesystem::create_directory(temporary));
    int pipe[2];
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
    ::close(pipe[0]);
    const pid_t pid = Spawn({ "--export", Path("out.png"), Path("missing.txt") }, temporary, pipe[1]);
    ::close(pipe[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << "status " << status;
    EXPECT_TRUE(std::filesystem::is_empty(temporary)) << "the runtime folder is left";
}

// TMPDIR that names no folder the runtime folder can be made in: /tmp takes its place,
// the toolkit makes no folder of its own (at the top of the file system, where an unusable
// TMPDIR would put it) and nothing is printed.
TEST_F(ExportTest, AnUnusableTemporaryFolderFallsBackOnTmp)
{
    const std::string file = Path("file");
    std::ofstream(file) << "";
    for (const std::string& temporary : { Path("missing"), file, std::string("relative"), std::string() }) {
        SCOPED_TRACE(temporary);
        Outcome run = Plotrax({ "--export", Path("out.png"), Fixture("small.txt") },
            "-u XDG_RUNTIME_DIR TMPDIR=" + Quoted(temporary));
        EXPECT_EQ(run.ExitCode, 0) << run.Err;
        // The toolkit says so whenever it falls back on a folder of its own ("/runtime-root").
        EXPECT_EQ(run.Err, "");
        EXPECT_FALSE(QImage(QString::fromStdString(Path("out.png"))).isNull());
    }
}

// Output that cannot be written is a failure too, even when all else went well.
TEST_F(ExportTest, AHelpOrMessageThatCannotBeWrittenEndsWithOne)
{
    std::string wide = Path("wide.txt");
    std::ofstream(wide) << "1.7e38 1 1.6e38 2\n";
    EXPECT_EQ(Start(PLOTRAX_EXE, { "--help" }, "", "", "/dev/full").ExitCode, 1);
    EXPECT_EQ(Start(PLOTRAX_EXE, { "--export", Path("out.png"), wide }, "", "", "", "/dev/full").ExitCode, 1);
    EXPECT_EQ(Start(PLOTRAX_EXE, { "--frobnicate" }, "", "", "", "/dev/full").ExitCode, 1);
    EXPECT_EQ(Start(PLOTRAX_EXE, { "--help" }, "", "", "/dev/null").ExitCode, 0);
}

// Without XDG_RUNTIME_DIR the export makes a runtime folder of its own in TMPDIR: it is
// gone again after a picture is written and after a failed load alike.
TEST_F(ExportTest, LeavesNothingInTheTemporaryFolder)
{
    const std::string temporary = Path("tmp");
    ASSERT_TRUE(std::filesystem::create_directory(temporary));
    const std::string environment = "-u XDG_RUNTIME_DIR TMPDIR=" + Quoted(temporary);

    Outcome drawn = Plotrax({ "--export", Path("out.png"), Fixture("small.txt") }, environment);
    EXPECT_EQ(drawn.ExitCode, 0) << drawn.Err;
    EXPECT_EQ(drawn.Err, "") << "the toolkit had no runtime folder";
    EXPECT_TRUE(std::filesystem::is_empty(temporary));

    Outcome failed = Plotrax({ "--export", Path("none.png"), Path("missing.txt") }, environment);
    EXPECT_EQ(failed.ExitCode, 1);
    EXPECT_TRUE(std::filesystem::is_empty(temporary));
}

TEST_F(ExportTest, HelpTellsHowToExport)
{
    Outcome run = Plotrax({ "--help" });
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Err, "");
    for (const char* part : { "--export OUT", "--size WxH", ".png", ".svg", ".pdf", "800x600", "standard error",
             "--scale F", "1/96 inch", "0.75 pt", "sans-serif", "standard input", "OUT - writes the picture to standard output",
             "--format FORMAT", "up to the next --color", "only one of its kind", "--colors cycle", "New starts again at RED",
             "--skip N", "--comment CHARS", "--separator CHARS", "--columns X,Y", ".csv or .tsv" })
        EXPECT_NE(run.Out.find(part), std::string::npos) << part;
}

// What an SVG draws of its data sets, in document order: "COLOUR line N" for a polyline
// of N points and "COLOUR markers N" for N markers in a row, each in the stroke colour it
// is drawn in. The frame, the grid and the labels (black, red 4, or no stroke) are left out.
std::vector<std::string> DataSetShapes(const std::string& svg)
{
    QFile file(QString::fromStdString(svg));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << svg;
    QXmlStreamReader xml(&file);
    std::vector<QString> strokes { QString() };
    std::vector<std::string> shapes;
    int markers = 0;
    std::string markerColour;
    const auto endMarkers = [&] {
        if (markers > 0)
            shapes.push_back(markerColour + " markers " + std::to_string(markers));
        markers = 0;
    };
    while (!xml.atEnd()) {
        QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            strokes.pop_back();
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        const QString stroke = attributes.hasAttribute("stroke") ? attributes.value("stroke").toString() : strokes.back();
        strokes.push_back(stroke);
        const std::string colour = stroke.toStdString();
        if (colour.empty() || colour == "none" || colour == "black" || colour == "#000000" || colour == "#040000")
            continue;
        if (xml.name() == u"rect") {
            if (markers > 0 && markerColour != colour)
                endMarkers();
            markerColour = colour;
            ++markers;
        } else if (xml.name() == u"polyline") {
            endMarkers();
            const auto points = attributes.value("points").toString().split(' ', Qt::SkipEmptyParts);
            shapes.push_back(colour + " line " + std::to_string(points.size()));
        }
    }
    endMarkers();
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return shapes;
}

// --color and --style reach the files after them, up to the next of their kind; one after
// the last file, the only one of its kind, reaches every file; --colors cycle gives each
// data set with points without a colour of its own the next one of the Attributes list.
TEST_F(ExportTest, ColoursAndStylesApplyToTheFilesAfterThem)
{
    // Files of 4, 1, 3 and 2 points, so that each one's shapes tell which file they are.
    const std::string four = Fixture("small.txt"), one = Fixture("second.txt"), three = Path("three.txt"),
                      two = Path("two.txt"), empty = Path("empty.txt");
    std::ofstream(three) << "0 0 1 1 2 0\n";
    std::ofstream(two) << "0 1 2 2\n";
    std::ofstream(empty) << "";
    const std::vector<std::string> eleven { "--colors", "cycle", two, two, two, two, empty, two, two, two, two, two,
        two, two };
    std::vector<std::string> cycle;
    for (const char* colour : { "#ff0000", "#800040", "#a6caf0", "#804000", "#808000", "#008000", "#008080",
             "#00ffff", "#800080", "#0000ff", "#ff0000" }) {
        cycle.push_back(std::string(colour) + " line 2");
        cycle.push_back(std::string(colour) + " markers 2");
    }
    const struct {
        std::vector<std::string> Files;
        std::vector<std::string> Shapes;
    } rows[] = {
        { { four, "--color", "BLUE", one, three, "--style", "LINE", two },
            { "#ff0000 line 4", "#ff0000 markers 4", "#0000ff markers 1", "#0000ff line 3", "#0000ff markers 3",
                "#0000ff line 2" } },
        { { four, three, "--color", "BLUE" },
            { "#0000ff line 4", "#0000ff markers 4", "#0000ff line 3", "#0000ff markers 3" } },
        { { four, "--style=POINTS", three, "--color=GREEN" },
            { "#008000 line 4", "#008000 markers 7" } },  // three.txt's markers alone, after small.txt's
        // RED, MAGENTA, LT. BLUE in turn; a file of its own colour keeps it.
        { { "--colors", "cycle", four, one, two, "--color", "CYAN", three },
            { "#ff0000 line 4", "#ff0000 markers 4", "#800040 markers 1", "#a6caf0 line 2", "#a6caf0 markers 2",
                "#00ffff line 3", "#00ffff markers 3" } },
        { { "--colors", "cycle", four, three, "--color", "PURPLE" },
            { "#800080 line 4", "#800080 markers 4", "#800080 line 3", "#800080 markers 3" } },
        // The whole list in its order, an empty file taking no turn, then RED again.
        { eleven, cycle },
    };
    for (const auto& row : rows) {
        std::string line;
        for (const std::string& arg : row.Files)
            line += arg.substr(arg.rfind('/') + 1) + " ";
        SCOPED_TRACE(line);
        const std::string svg = Path("looks.svg");
        std::vector<std::string> args { "--export", svg, "--size", "350x300" };
        args.insert(args.end(), row.Files.begin(), row.Files.end());
        Outcome run = Plotrax(args);
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        EXPECT_EQ(run.Err, "");
        EXPECT_EQ(DataSetShapes(svg), row.Shapes);
    }
}

TEST_F(ExportTest, RefusesALookOptionThatAppliesToNoFile)
{
    const std::string out = Path("out.png");
    const std::pair<std::vector<std::string>, const char*> rows[] = {
        { { "--color", "RED", Fixture("small.txt"), "--color", "BLUE" }, "plotrax: --color applies to no file\n" },
        { { "--style", "LINE", "--style", "POINTS", Fixture("small.txt") }, "plotrax: --style applies to no file\n" },
    };
    for (const auto& [files, says] : rows) {
        std::vector<std::string> args { "--export", out };
        args.insert(args.end(), files.begin(), files.end());
        Outcome run = Plotrax(args);
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_EQ(run.Err, std::string(says) + "Try 'plotrax --help'.\n");
        EXPECT_FALSE(QFile::exists(QString::fromStdString(out)));
    }
}

// `--export -` writes the picture to standard output and nothing else there: a PNG
// unless --format names another, byte for byte what the picture file holds (a PDF but
// for its time of making). --format also names the format of a file without its ending.
TEST_F(ExportTest, WritesThePictureToStandardOutput)
{
    const std::string small = Fixture("small.txt");
    const struct {
        std::vector<std::string> Format;
        const char* File;
    } rows[] = { { {}, "file.png" }, { { "--format", "png" }, "file.png" }, { { "--format=svg" }, "file.svg" },
        { { "--format", "PDF" }, "file.pdf" } };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.File);
        const std::string out = Path("standard-output"), file = Path(row.File);
        std::vector<std::string> args { "--export", "-", "--size", "350x300" };
        args.insert(args.end(), row.Format.begin(), row.Format.end());
        args.push_back(small);
        Outcome run = Start(PLOTRAX_EXE, args, "", "", out);
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        EXPECT_EQ(run.Err, "");
        ASSERT_EQ(Plotrax({ "--export", file, "--size", "350x300", small }).ExitCode, 0);
        const std::string bytes = ReadText(out);
        if (std::string_view(row.File).ends_with(".pdf")) {
            EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
            Outcome info = Start("pdfinfo", { out });
            ASSERT_EQ(info.ExitCode, 0) << info.Err;
            EXPECT_TRUE(std::regex_search(info.Out, std::regex(R"((^|\n)Pages: +1\n)"))) << info.Out;
            EXPECT_EQ(bytes.size(), ReadText(file).size());
            continue;
        }
        EXPECT_EQ(bytes, ReadText(file));
        if (std::string_view(row.File).ends_with(".png")) {
            QImage image;
            EXPECT_TRUE(image.loadFromData(QByteArray::fromStdString(bytes), "PNG"));
            EXPECT_EQ(image.size(), QSize(350, 300));
        } else {
            int shapes = 0, images = 0;
            std::vector<std::string> written;
            for (const SvgText& t : ReadSvg(out, shapes, images))
                written.push_back(t.Text);
            EXPECT_EQ(written, RecordedLabels({ small }));
        }
    }

    const std::string named = Path("graph");
    ASSERT_EQ(Plotrax({ "--export", named, "--format", "svg", "--size", "350x300", small }).ExitCode, 0);
    EXPECT_EQ(ReadText(named), ReadText(Path("file.svg")));
}

// Standard input and standard output are two streams: the data from one, the picture to
// the other.
TEST_F(ExportTest, ReadsStandardInputAndWritesStandardOutput)
{
    const std::string out = Path("piped.svg");
    Outcome run = Start(PLOTRAX_EXE, { "--export", "-", "--format", "svg", "-" }, "", "seq 10 |", out);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(MarkersIn(out, "#ff0000"), 5);
    // The same device on both sides holds no data to write over.
    EXPECT_EQ(Start(PLOTRAX_EXE, { "--export", "-", "-" }, "", "exec </dev/null;", "/dev/null").ExitCode, 0);
}

// Standard output that cannot take the picture says why: a terminal (which the bytes
// would only garble) is refused as a bad argument, a write that fails (a full disk, a
// reader gone away, no standard output at all) gives the system's reason, and a standard
// output that is a data file would write over it.
TEST_F(ExportTest, ReportsAStandardOutputThatCannotTakeThePicture)
{
    const std::string small = Fixture("small.txt");
    const std::string toStandardOutput = Command(PLOTRAX_EXE, { "--export", "-", small });

    // `script` runs the program on a terminal of its own; what it writes there comes back.
    const std::string shown = Path("terminal.txt");
    const int status = std::system(("script -qec " + Quoted(toStandardOutput) + " /dev/null >" + Quoted(shown)
        + " 2>&1 </dev/null").c_str());
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127) {
        const char* noSkip = std::getenv("PLOTRAX_NO_SKIP");
        if (noSkip != nullptr && std::string_view(noSkip) == "1")
            FAIL() << "script (bsdutils) is not installed";
        GTEST_SKIP() << "script (bsdutils) is not installed";
    }
    EXPECT_EQ(WEXITSTATUS(status), 2);
    const std::string terminal = ReadText(shown);
    EXPECT_NE(terminal.find("plotrax: standard output is a terminal: send the picture to a file or a pipe"),
              std::string::npos) << terminal;
    EXPECT_EQ(terminal.find("PNG"), std::string::npos);

    const struct {
        std::string Shell, Out;
        int Error;
    } rows[] = {
        { "", "/dev/full", ENOSPC },
        { "exec 1>&-;", "&-", EBADF },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Out);
        const std::string err = Path("err.txt");
        const std::string command = row.Shell + toStandardOutput + " >" + (row.Out == "&-" ? row.Out : Quoted(row.Out))
            + " 2>" + Quoted(err);
        const int code = std::system(("sh -c " + Quoted(command)).c_str());
        EXPECT_EQ(WEXITSTATUS(code), 1);
        EXPECT_EQ(ReadText(err), "plotrax: could not write standard output: " + std::string(std::strerror(row.Error))
                                     + "\n");
    }
    {
        // The reader closes its end before the program starts.
        const std::string err = Path("err.txt"), ready = Path("ready"), code = Path("code");
        const std::string command = "{ while [ ! -e " + Quoted(ready) + " ]; do sleep 0.01; done; " + toStandardOutput
            + " 2>" + Quoted(err) + "; echo $? >" + Quoted(code) + "; } | { exec 0<&-; touch " + Quoted(ready) + "; }";
        ASSERT_EQ(std::system(("sh -c " + Quoted(command)).c_str()), 0);
        EXPECT_EQ(ReadText(code), "1\n");
        EXPECT_EQ(ReadText(err), "plotrax: could not write standard output: " + std::string(std::strerror(EPIPE)) + "\n");
    }

    // Appended to, the data file would get a picture after its numbers.
    const std::string data = Path("data.txt"), err = Path("err.txt");
    std::ofstream(data) << "1 2\n3 4\n";
    const std::string command = toStandardOutput + " " + Quoted(data) + " >>" + Quoted(data) + " 2>" + Quoted(err);
    EXPECT_EQ(WEXITSTATUS(std::system(("sh -c " + Quoted(command)).c_str())), 2);
    EXPECT_EQ(ReadText(err), "plotrax: standard output is the data file " + data + ": drawing it would write over its data\n");
    EXPECT_EQ(ReadText(data), "1 2\n3 4\n");
}

}  // namespace
