#pragma once
// The clinical aids' records on the device, in an SQLite file of their own with a versioned schema: the
// training sessions (active play time per scene visit, and the symptom answers given after it), the
// fellow eye's contrast per day, the self-tests' results for the report, and a few flags. Each change is
// committed as it is made. Owned beside the runtime and handed in with Use(); without one (tests), a store
// of this run only is made on first use.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class Database;
}

// The answer to one symptom question.
enum class Symptom { None = 0, ALittle = 1, Clear = 2 };

struct SymptomAnswers {
    Symptom headache = Symptom::None;      // "头疼"
    Symptom doubleVision = Symptom::None;  // "看东西重影"
    Symptom tiredEyes = Symptom::None;     // "眼睛累"

    bool AnyClear() const;
    bool AnyALittle() const;
};

struct TrainingSession {
    int64_t id = 0;
    std::string scene;
    int day = 0;
    double seconds = 0;
    // The answers, when the symptom panel was answered; skipped when it was shown and skipped.
    std::optional<SymptomAnswers> symptoms;
    bool skipped = false;
};

struct StrabismusResult {
    int day = 0;
    std::string leftDirection, leftDegree, rightDirection, rightDegree;
};

struct AcuityResult {
    int day = 0;
    std::string eye;    // the eye dropdown's caption
    std::string level;  // the acuity label
    double acuity = 0;
    int right = 0, wrong = 0;
};

class ClinicalStore {
  public:
    static constexpr int kSchemaVersion = 1;

    // ":memory:" for a store of this run only. A file that cannot be used (damaged, or written by a newer
    // version of the app) is left untouched and the store keeps its records in memory for this run.
    explicit ClinicalStore(const std::filesystem::path& file);
    ~ClinicalStore();
    ClinicalStore(const ClinicalStore&) = delete;
    ClinicalStore& operator=(const ClinicalStore&) = delete;

    static void Use(ClinicalStore* store);
    static ClinicalStore& Get();

    // The file is opened (and made) on the first use, so a device that never uses the aids has none.
    bool IsPersistent();
    // Whether there can be any records: the file exists or the store is open.
    bool HasRecords() const;

    // Sessions.
    int64_t BeginSession(const std::string& scene, int day);
    void SetSessionSeconds(int64_t id, double seconds);
    void SetSymptoms(int64_t id, const std::optional<SymptomAnswers>& answers);
    std::optional<TrainingSession> Session(int64_t id);
    std::vector<TrainingSession> Sessions(int fromDay, int toDay);
    // The last `n` sessions whose symptom panel was answered, newest first.
    std::vector<TrainingSession> LastAnswered(int n);
    // Seconds of active play per day in [fromDay, toDay].
    std::map<int, double> DoseByDay(int fromDay, int toDay);
    double DaySeconds(int day);

    // The fellow eye's contrast (percent) per day.
    std::optional<int> Contrast(int day);
    void SetContrast(int day, int percent);
    std::map<int, int> Contrasts();

    // Results of the self-tests.
    void AddStrabismus(const StrabismusResult& result);
    std::vector<StrabismusResult> StrabismusResults();
    void AddAcuity(const AcuityResult& result);
    std::vector<AcuityResult> AcuityResults();

    // Small named values.
    std::optional<std::string> Value(const std::string& key);
    void SetValue(const std::string& key, const std::string& value);
    void DeleteValue(const std::string& key);

  private:
    platform::Database& Db();
    bool Migrate();
    std::vector<TrainingSession> ReadSessions(const std::string& where, const std::vector<int64_t>& args);

    std::filesystem::path _file;
    std::unique_ptr<platform::Database> _db;
    bool _persistent = false;
};
