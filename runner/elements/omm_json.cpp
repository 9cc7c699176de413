/*
 * omm_json.cpp - orbit mean-elements messages in JSON, read through
 * nlohmann-json's event (SAX) interface, so that a number's own text is
 * kept and each record is made as it is read.
 */
#include <nlohmann/json.hpp>

#include <string>

#include "omm_readers.h"

namespace tavri_run
{

namespace
{

using json = nlohmann::json;

/* Records out of the events of the parse: depth 0 the document, an array
 * of records or one record; a record an object of scalar members. */
class RecordEvents : public nlohmann::json_sax<json>
{
  public:
    RecordEvents(std::string_view text, std::vector<OmmRecord> &records, TleFault &fault)
        : text_(text), records_(records), fault_(fault)
    {
    }

    bool null() override { return scalar("", "null"); }
    bool boolean(bool v) override { return scalar("", v ? "true" : "false"); }
    bool number_integer(number_integer_t v) override { return scalar(std::to_string(v), ""); }
    bool number_unsigned(number_unsigned_t v) override { return scalar(std::to_string(v), ""); }
    bool number_float(number_float_t, const string_t &text) override { return scalar(text, ""); }
    bool string(string_t &v) override { return scalar(v, ""); }
    bool binary(binary_t &) override { return scalar("", "binary data"); }

    bool start_object(std::size_t) override
    {
        if (nested_ > 0 || (in_record_ && !key_.empty()))
            return open_nested("an object");
        if (in_record_ || (top_array_ == false && started_))
            return open_nested("an object");
        started_ = true;
        in_record_ = true;
        OmmRecord record;
        record.index = static_cast<int>(records_.size());
        records_.push_back(std::move(record));
        return true;
    }
    bool key(string_t &k) override
    {
        if (nested_ == 0)
            key_ = k;
        return true;
    }
    bool end_object() override
    {
        if (nested_ > 0)
            return close_nested();
        in_record_ = false;
        return true;
    }
    bool start_array(std::size_t) override
    {
        if (nested_ > 0 || in_record_)
            return open_nested("an array");
        if (started_)
            return open_nested("an array");
        started_ = true;
        top_array_ = true;
        return true;
    }
    bool end_array() override
    {
        if (nested_ > 0)
            return close_nested();
        return true;
    }
    bool parse_error(std::size_t position, const std::string &,
                     const nlohmann::detail::exception &e) override
    {
        omm_line_column(text_, position == 0 ? 0 : position - 1, fault_.line, fault_.column);
        std::string what = e.what();
        /* "[json.exception.parse_error.101] parse error at line 1, column 5: syntax error ...":
         * the reason, without the library's own prefix and place. */
        const std::size_t colon = what.find(": ", what.find("column"));
        fault_.what = "JSON: " + (colon == std::string::npos ? what : what.substr(colon + 2));
        return false;
    }

    /* A value of the top level that is no record: a fault the caller reports. */
    bool stray() const { return stray_; }

  private:
    bool scalar(const std::string &value, const char *wrong_kind)
    {
        if (nested_ > 0)
            return true;
        if (!in_record_) {
            stray_ = true;
            stray_kind_ = *wrong_kind ? wrong_kind : "a number or a string";
            OmmRecord record;
            record.index = static_cast<int>(records_.size());
            record.malformed = true;
            record.fault.what = std::string("expected an object (a record), found ") + stray_kind_;
            records_.push_back(std::move(record));
            return true;
        }
        OmmField field;
        field.name = key_;
        field.value = value;
        field.wrong_kind = wrong_kind;
        records_.back().fields.push_back(std::move(field));
        key_.clear();
        return true;
    }

    bool open_nested(const char *kind)
    {
        if (nested_ == 0)
            scalar("", kind);
        ++nested_;
        return true;
    }
    bool close_nested()
    {
        --nested_;
        return true;
    }

    std::string_view text_;
    std::vector<OmmRecord> &records_;
    TleFault &fault_;
    bool started_ = false, top_array_ = false, in_record_ = false;
    int nested_ = 0;
    std::string key_;
    bool stray_ = false;
    const char *stray_kind_ = "";
};

} // namespace

bool read_omm_json(std::string_view text, std::vector<OmmRecord> &records, TleFault &fault)
{
    records.clear();
    fault = TleFault{};
    RecordEvents events(text, records, fault);
    /* Strict: no comments; a byte-order mark is skipped by the library. */
    if (!json::sax_parse(text.begin(), text.end(), &events, nlohmann::detail::input_format_t::json,
                         true, false))
        return false;
    if (records.empty()) {
        fault = omm_fault(1, 1, "JSON: no record (an empty array)");
        return false;
    }
    return true;
}

} // namespace tavri_run
