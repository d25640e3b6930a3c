/*
 * Runs the program's two modes over a translation function passed in by the caller. Serve mode
 * answers each non-empty input line with one "ok" or "fail" line until the input ends, so a failed
 * request does not stop the ones after it. Batch mode walks one jobs file and separates two kinds
 * of failure: an error text returned by the translation is counted and the run continues, while an
 * exception becomes a Stop that Main turns into exit code 2.
 */
#include "tool/DromViruv.h"

#include "Common/Exception.h"
#include "Common/StringFormat.h"
#include "tool/Console.h"
#include "tool/Failure.h"
#include "tool/FileSystem.h"
#include "tool/JobKey.h"
#include "tool/JobReadLog.h"

#include <iostream>

namespace DromViruv {

namespace {

constexpr int ExitSuccess = 0;
constexpr int ExitJobsFailed = 1;
constexpr int ExitCannotGoOn = 2;

// Ends a batch run that cannot go on: its reason on standard error, exit code 2.
class Stop {
public:
    explicit Stop(std::string reason) : reason_(std::move(reason)) {}
    const std::string& Reason() const { return reason_; }

private:
    std::string reason_;
};

int Serve(Console& console, const TranslateFunction& translate) {
    for (;;) {
        std::optional<std::string> line = console.ReadLine();
        if (!line) {
            return ExitSuccess;
        }
        if (line->empty()) {
            continue;
        }
        // The answer is built from this text as long as the job's own key is unread, as when the
        // line does not parse as JSON.
        std::optional<std::string> key = "?";
        std::optional<std::string> error;
        try {
            Json request = JobValue::Parse(*line);
            if (!request.is_object()) {
                JobValue::FailKind("The request", "a JSON object", request);
            }
            auto job = request.find("job");
            JobReadLog::Member(request, "job", job == request.end() ? nullptr : &*job);
            if (job == request.end()) {
                throw Common::JsonException("The request has no \"job\".");
            }
            if (!job->is_object()) {
                JobValue::FailKind("\"job\"", "an object", *job);
            }
            std::optional<std::string> out = JobValue::String(request, "out");
            key = JobValue::String(*job, "key");
            // Tested after the key is read, so that this failure is answered under the job's own
            // key.
            if (!out) {
                throw Common::ArgumentNullException("The request has no \"out\" folder.");
            }
            FileSystem::CreateDirectory(*out);
            error = translate(*job, *out);
        } catch (...) {
            error = Failure::ErrorText(std::current_exception());
        }
        // Exactly one line per request: neither the key nor an error text that repeats input may
        // carry a line break (or any other control character) into the answer.
        std::string shownKey = JobKey::Shown(key);
        std::string answer = error ? "fail " + shownKey + " " + JobKey::OneLine(*error) : "ok " + shownKey;
        console.WriteLine(answer);
        // WriteLine leaves the answer in the stream's buffer; without the flush a client that
        // waits for it before sending the next request could hang.
        console.Flush();
    }
}

int Batch(const std::string& jobsFile, const std::string& outputFolder, Console& console,
          const TranslateFunction& translate) {
    Json jobs;
    try {
        jobs = JobValue::Parse(FileSystem::ReadAllText(jobsFile));
        if (!jobs.is_array()) {
            throw Common::JsonException("The jobs file must hold a JSON array, not " + JobValue::KindName(jobs) + ".");
        }
        FileSystem::CreateDirectory(outputFolder);
    } catch (...) {
        // Nothing has been translated yet: a jobs file that cannot be used or a missing output
        // folder concerns the whole run, not one job.
        throw Stop(Failure::ErrorText(std::current_exception()));
    }
    std::int32_t translated = 0;
    std::int32_t failed = 0;
    std::size_t number = 0;
    for (const Json& job : jobs) {
        number++;
        std::optional<std::string> key;
        std::optional<std::string> error;
        try {
            if (!job.is_object()) {
                JobValue::FailKind("Job " + Common::StringFormat::UDec(number) + " of the jobs file", "an object", job);
            }
            key = JobValue::String(job, "key");
            error = translate(job, outputFolder);
        } catch (...) {
            // Reached by a job that is not an object, a key of the wrong kind or an exception out
            // of the translation. The jobs after it are not run and the summary line is not
            // written.
            throw Stop(Failure::ErrorText(std::current_exception()));
        }
        if (error) {
            failed++;
            console.WriteErrorLine("【红】" + JobKey::Shown(key) + "：" + JobKey::OneLine(*error));
        } else {
            translated++;
        }
    }
    // Three jobs of which one returned an error give the counts 2 and 1 and exit code 1; an empty
    // array gives 0 and 0 and exit code 0.
    console.WriteLine("翻译 " + Common::StringFormat::Dec(translated) + " 成功，" + Common::StringFormat::Dec(failed) +
                      " 失败");
    console.Flush();
    return failed > 0 ? ExitJobsFailed : ExitSuccess;
}

} // namespace

int Main(const std::vector<std::string>& arguments, Console& console, const TranslateFunction& translate) {
    // Only a lone "--serve" counts: with a second argument after it, the text is taken as the name
    // of a jobs file.
    if (arguments.size() == 1 && arguments[0] == "--serve") {
        return Serve(console, translate);
    }
    if (arguments.size() < 2) {
        console.WriteErrorLine("Usage: morvane <jobs file> <output folder>, or morvane --serve");
        return ExitCannotGoOn;
    }
    try {
        return Batch(arguments[0], arguments[1], console, translate);
    } catch (const Stop& stop) {
        console.Flush();
        console.WriteErrorLine(JobKey::OneLine(stop.Reason()));
        return ExitCannotGoOn;
    }
}

int Main(const std::vector<std::string>& arguments) {
    // Has to come before the first use of the standard streams. They may then buffer on their own,
    // so output mixed with C stdio calls would lose its order.
    std::ios::sync_with_stdio(false);
    Console console(std::cin, std::cout, std::cerr);
    return Main(arguments, console, [](const Json& job, const std::string& outputFolder) {
        return Translate(job, outputFolder, std::cerr);
    });
}

} // namespace DromViruv
