#pragma once
// The one strict reader of the data files (data/*.json). Only the files that read a
// table include it, so the JSON library stays out of the engine's other headers.
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace gd {

// A missing file, malformed JSON, a malformed row
// or a wrong count throws std::runtime_error naming the file, and the row where there is one.
class DataFile {
public:
    // Reads <dir>/<name>.
    DataFile(const std::string& dir, std::string_view name);
    const std::string& path() const { return path_; }
    const nlohmann::json& doc() const { return doc_; }
    // The top-level array, or the array under key of a top-level object.
    const nlohmann::json& rows(std::string_view key = {}) const;
    // The object under key (a required section).
    const nlohmann::json& section(std::string_view key) const;
    // Calls fn(row, index) for every row; anything it throws is reported as that row's fault.
    template <class F>
    void eachRow(const nlohmann::json& rows, F&& fn, std::string_view what = "row") const;
    // Refuses a table that does not hold exactly n rows.
    void expectRows(const nlohmann::json& rows, std::size_t n, std::string_view what = "rows") const;
    [[noreturn]] void fail(const std::string& why) const;
    [[noreturn]] void failRow(std::size_t row, const std::string& why, std::string_view what = "row") const;

private:
    std::string path_;
    nlohmann::json doc_;
};

template <class F>
void DataFile::eachRow(const nlohmann::json& rows, F&& fn, std::string_view what) const {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        try {
            fn(rows[i], i);
        } catch (const std::exception& e) {
            failRow(i, e.what(), what);
        }
    }
}

}  // namespace gd
