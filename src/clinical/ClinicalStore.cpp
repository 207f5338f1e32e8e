/*
 * Keeps sessions, daily contrast, self-test results and small key-value state in an SQLite
 * database. Reading and writing methods reach it through Db(), which opens it on first use, brings
 * the schema up to date with Migrate, and turns to a database in memory if the file cannot be
 * used. Get returns the store installed with Use, or a memory-only one made on demand. Days are
 * the whole day numbers of ClinicalClock.
 */
#include "clinical/ClinicalStore.h"

#include "platform/base/Log.h"
#include "platform/storage/Database.h"

using platform::Database;

namespace {

// This pointer is borrowed: whoever calls Use must keep the store alive until it is replaced or
// cleared. g_memory, in contrast, owns its store.
ClinicalStore* g_store = nullptr;
std::unique_ptr<ClinicalStore> g_memory;

// Each step takes the schema from version i to i + 1.
const char* const kMigrations[] = {
    R"(CREATE TABLE sessions (
           id INTEGER PRIMARY KEY AUTOINCREMENT,
           scene TEXT NOT NULL,
           day INTEGER NOT NULL,
           seconds REAL NOT NULL DEFAULT 0,
           headache INTEGER, double_vision INTEGER, tired_eyes INTEGER,
           skipped INTEGER NOT NULL DEFAULT 0);
       CREATE INDEX sessions_day ON sessions(day);
       CREATE TABLE contrast (day INTEGER PRIMARY KEY, percent INTEGER NOT NULL);
       CREATE TABLE strabismus (id INTEGER PRIMARY KEY AUTOINCREMENT, day INTEGER NOT NULL,
           left_direction TEXT, left_degree TEXT, right_direction TEXT, right_degree TEXT);
       CREATE TABLE acuity (id INTEGER PRIMARY KEY AUTOINCREMENT, day INTEGER NOT NULL, eye TEXT,
           level TEXT, acuity REAL, right_count INTEGER, wrong_count INTEGER);
       CREATE TABLE state (key TEXT PRIMARY KEY, value TEXT NOT NULL);)",
};

// The numbers must match the enum values that SetSymptoms writes. Anything other than 1 or 2 reads
// as None.
Symptom ToSymptom(const Database::Value& v) {
    const int64_t n = Database::Int(v, 0);
    return n == 2 ? Symptom::Clear : n == 1 ? Symptom::ALittle : Symptom::None;
}

}  // namespace

bool SymptomAnswers::AnyClear() const {
    return headache == Symptom::Clear || doubleVision == Symptom::Clear || tiredEyes == Symptom::Clear;
}

// This does not exclude AnyClear: a clear headache with slightly tired eyes makes both true.
bool SymptomAnswers::AnyALittle() const {
    return headache == Symptom::ALittle || doubleVision == Symptom::ALittle || tiredEyes == Symptom::ALittle;
}

// Only the path is remembered; no file is opened or created until Db() is first called.
ClinicalStore::ClinicalStore(const std::filesystem::path& file) : _file(file) {}

// Looks without opening, so asking creates no file. The error_code form of exists() reports
// trouble as false instead of throwing.
bool ClinicalStore::HasRecords() const {
    if (_db) return true;
    std::error_code ec;
    return _file != ":memory:" && std::filesystem::exists(_file, ec);
}

bool ClinicalStore::IsPersistent() {
    // Opening comes first, because only that decides whether the file or memory is used.
    Db();
    return _persistent;
}

Database& ClinicalStore::Db() {
    // Once open, the same database serves this store for good, so the choice between file and
    // memory is made once.
    if (_db) return *_db;
    std::string error;
    if (_file != ":memory:") {
        _db = Database::Open(_file, &error);
        // A file that opens but cannot be migrated, such as one with a newer schema, is closed
        // again, and the code below moves on to memory.
        if (_db && !Migrate()) _db.reset();
        if (_db) {
            _persistent = true;
            return *_db;
        }
        platform::Log::Warning("clinical records kept in memory for this run: " + _file.string() + " " +
                               error);
    }
    // Records in this database are lost with the store. _persistent is set only on the file path
    // above, which is how IsPersistent can tell the two apart.
    _db = Database::Open(":memory:", &error);
    if (!_db || !Migrate()) platform::Log::Error("clinical records cannot be kept: " + error);
    return *_db;
}

// Defaulted here, where Database.h is included, so that destroying _db sees the complete type.
ClinicalStore::~ClinicalStore() = default;

void ClinicalStore::Use(ClinicalStore* store) {
    g_store = store;
    // Clearing the store also drops the memory-only one with its records, so references from an
    // earlier Get() to it must no longer be used.
    if (!store) g_memory.reset();
}

ClinicalStore& ClinicalStore::Get() {
    if (g_store) return *g_store;
    // Lets callers work before a store is installed. Records written here are not carried over
    // when Use installs one later.
    if (!g_memory) g_memory = std::make_unique<ClinicalStore>(":memory:");
    return *g_memory;
}

bool ClinicalStore::Migrate() {
    constexpr int latest = static_cast<int>(std::size(kMigrations));
    // Adding a migration without raising kSchemaVersion stops the build.
    static_assert(latest == kSchemaVersion);
    int version = _db->UserVersion();
    // A version above the latest comes from a schema this code does not know, so the database is
    // refused rather than altered.
    if (version < 0 || version > latest) return false;
    for (; version < latest; ++version) {
        if (!_db->Exec("BEGIN")) return false;
        // The step and its version number are committed together, so a failure leaves the schema
        // at its previous version. A new database starts at 0, runs kMigrations[0] and ends at 1;
        // one already at 1 skips the loop.
        if (!_db->Exec(kMigrations[version]) || !_db->SetUserVersion(version + 1) || !_db->Exec("COMMIT")) {
            _db->Exec("ROLLBACK");
            return false;
        }
    }
    return true;
}

int64_t ClinicalStore::BeginSession(const std::string& scene, int day) {
    // AUTOINCREMENT ids start at 1, so 0 can stand for a failed insert. The new row has 0 seconds
    // and no answers until the setters below fill them in.
    if (!Db().Query("INSERT INTO sessions(scene, day) VALUES(?, ?)", {scene, int64_t{day}})) return 0;
    return Db().LastInsertId();
}

void ClinicalStore::SetSessionSeconds(int64_t id, double seconds) {
    // Replaces the stored length rather than adding to it, so pass the session's total so far. An
    // unknown id changes no row.
    Db().Query("UPDATE sessions SET seconds = ? WHERE id = ?", {seconds, id});
}

void ClinicalStore::SetSymptoms(int64_t id, const std::optional<SymptomAnswers>& a) {
    if (!a) {
        // Only the flag is set; the answer columns stay as they are.
        Db().Query("UPDATE sessions SET skipped = 1 WHERE id = ?", {id});
        return;
    }
    // Storing answers also clears the flag, so a session skipped earlier then counts as answered.
    Db().Query(
        "UPDATE sessions SET headache = ?, double_vision = ?, tired_eyes = ?, skipped = 0 WHERE id = ?",
        {int64_t{static_cast<int>(a->headache)}, int64_t{static_cast<int>(a->doubleVision)},
         int64_t{static_cast<int>(a->tiredEyes)}, id});
}

// The where text is joined into the statement as it stands, so callers pass fixed clauses and put
// their values in args, in the order of the question marks.
std::vector<TrainingSession> ClinicalStore::ReadSessions(const std::string& where,
                                                         const std::vector<int64_t>& args) {
    std::vector<Database::Value> values(args.begin(), args.end());
    std::vector<TrainingSession> out;
    Db().Query(
        "SELECT id, scene, day, seconds, headache, double_vision, tired_eyes, skipped FROM sessions " + where,
        values, [&](const Database::Row& r) {
            // The indexes follow the column order of the SELECT above; change both together.
            TrainingSession s;
            s.id = Database::Int(r[0]);
            s.scene = Database::Text(r[1]);
            s.day = static_cast<int>(Database::Int(r[2]));
            s.seconds = Database::Real(r[3]);
            // SetSymptoms writes the three answers in one statement, so a headache that is not
            // NULL means all three are there.
            if (!Database::IsNull(r[4]))
                s.symptoms = SymptomAnswers{ToSymptom(r[4]), ToSymptom(r[5]), ToSymptom(r[6])};
            s.skipped = Database::Int(r[7]) != 0;
            out.push_back(std::move(s));
        });
    return out;
}

std::optional<TrainingSession> ClinicalStore::Session(int64_t id) {
    auto rows = ReadSessions("WHERE id = ?", {id});
    if (rows.empty()) return std::nullopt;
    return rows.front();
}

// Both end days are included, and ordering by id gives the sessions in the order they were begun.
std::vector<TrainingSession> ClinicalStore::Sessions(int fromDay, int toDay) {
    return ReadSessions("WHERE day BETWEEN ? AND ? ORDER BY id", {fromDay, toDay});
}

std::vector<TrainingSession> ClinicalStore::LastAnswered(int n) {
    // Newest first. Sessions with no stored answers are filtered out before the limit, so they do
    // not use up any of the n.
    return ReadSessions("WHERE headache IS NOT NULL ORDER BY id DESC LIMIT ?", {n});
}

std::map<int, double> ClinicalStore::DoseByDay(int fromDay, int toDay) {
    std::map<int, double> out;
    // Sessions of one day are added up: 300 and 420 seconds give 720. A day without sessions gets
    // no entry, so callers must supply the 0.
    Db().Query("SELECT day, SUM(seconds) FROM sessions WHERE day BETWEEN ? AND ? GROUP BY day",
               {int64_t{fromDay}, int64_t{toDay}}, [&](const Database::Row& r) {
                   out[static_cast<int>(Database::Int(r[0]))] = Database::Real(r[1]);
               });
    return out;
}

double ClinicalStore::DaySeconds(int day) {
    auto dose = DoseByDay(day, day);
    return dose.empty() ? 0 : dose.begin()->second;
}

std::optional<int> ClinicalStore::Contrast(int day) {
    // Stays empty when the day has no row, which keeps "not set" apart from a stored 0.
    std::optional<int> out;
    Db().Query("SELECT percent FROM contrast WHERE day = ?", {int64_t{day}},
               [&](const Database::Row& r) { out = static_cast<int>(Database::Int(r[0])); });
    return out;
}

void ClinicalStore::SetContrast(int day, int percent) {
    // day is the primary key, so a second value for the same day replaces the first.
    Db().Query(
        "INSERT INTO contrast(day, percent) VALUES(?, ?) ON CONFLICT(day) DO UPDATE SET percent = "
        "excluded.percent",
        {int64_t{day}, int64_t{percent}});
}

std::map<int, int> ClinicalStore::Contrasts() {
    std::map<int, int> out;
    Db().Query("SELECT day, percent FROM contrast ORDER BY day", {}, [&](const Database::Row& r) {
        out[static_cast<int>(Database::Int(r[0]))] = static_cast<int>(Database::Int(r[1]));
    });
    return out;
}

void ClinicalStore::AddStrabismus(const StrabismusResult& s) {
    // Always adds a row, so one day can hold several results.
    Db().Query(
        "INSERT INTO strabismus(day, left_direction, left_degree, right_direction, right_degree) VALUES(?, "
        "?, ?, ?, ?)",
        {int64_t{s.day}, s.leftDirection, s.leftDegree, s.rightDirection, s.rightDegree});
}

std::vector<StrabismusResult> ClinicalStore::StrabismusResults() {
    std::vector<StrabismusResult> out;
    Db().Query(
        "SELECT day, left_direction, left_degree, right_direction, right_degree FROM strabismus ORDER BY id",
        {}, [&](const Database::Row& r) {
            // The fields are filled by position, so the SELECT order must match the member order
            // of StrabismusResult.
            out.push_back({static_cast<int>(Database::Int(r[0])), Database::Text(r[1]), Database::Text(r[2]),
                           Database::Text(r[3]), Database::Text(r[4])});
        });
    return out;
}

void ClinicalStore::AddAcuity(const AcuityResult& a) {
    Db().Query(
        "INSERT INTO acuity(day, eye, level, acuity, right_count, wrong_count) VALUES(?, ?, ?, ?, ?, ?)",
        {int64_t{a.day}, a.eye, a.level, a.acuity, int64_t{a.right}, int64_t{a.wrong}});
}

std::vector<AcuityResult> ClinicalStore::AcuityResults() {
    std::vector<AcuityResult> out;
    // Rows come back in the order they were recorded; as above, the columns must follow the member
    // order of AcuityResult.
    Db().Query(
        "SELECT day, eye, level, acuity, right_count, wrong_count FROM acuity ORDER BY id", {},
        [&](const Database::Row& r) {
            out.push_back({static_cast<int>(Database::Int(r[0])), Database::Text(r[1]), Database::Text(r[2]),
                           Database::Real(r[3]), static_cast<int>(Database::Int(r[4])),
                           static_cast<int>(Database::Int(r[5]))});
        });
    return out;
}

std::optional<std::string> ClinicalStore::Value(const std::string& key) {
    std::optional<std::string> out;
    // A missing key gives no value, while a key stored with empty text still gives one.
    Db().Query("SELECT value FROM state WHERE key = ?", {key},
               [&](const Database::Row& r) { out = Database::Text(r[0]); });
    return out;
}

void ClinicalStore::SetValue(const std::string& key, const std::string& value) {
    // key is the primary key, so writing it again overwrites the old value.
    Db().Query(
        "INSERT INTO state(key, value) VALUES(?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
        {key, value});
}

void ClinicalStore::DeleteValue(const std::string& key) {
    // Deleting a key that is not there changes nothing; afterwards Value finds none for it.
    Db().Query("DELETE FROM state WHERE key = ?", {key});
}
