#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lumograph/model/company_profile.h"
#include "lumograph/model/report.h"
#include "lumograph/model/report_template.h"

// The JSON form of the document values, as stored in report.json, company.json and the
// templates file: compact, keys named after the fields, optional fields left out when
// absent, UUIDs as upper-case text, dates as seconds since 2001 with full precision.
//
// Reading is strict and all or nothing: a missing required key, a value of the wrong JSON
// type (no conversion between numbers, texts and booleans), a text that is not a UUID,
// an unknown enumeration value or a non-finite number anywhere gives none. A whole-number
// field takes any integral number within 64 bits, also one written as "4.0" or "2e0".
// A document nested more than 512 levels deep is unreadable, wherever the nesting is.
// Null reads as absent where a key is optional. Reading does not repair.
//
// Writing never fails and never writes a non-finite number: an optional one is left out,
// a required one is written as 0. Text that is not valid UTF-8 is written with U+FFFD in
// place of the bad bytes.
namespace lumograph::json {

std::string toJson(const Report& value);
std::string toJson(const ReportSettings& value);
std::string toJson(const ReportSection& value);
std::string toJson(const ReportPhoto& value);
std::string toJson(const PhotoPair& value);
std::string toJson(const PhotoMeta& value);
std::string toJson(const GPSPoint& value);
std::string toJson(const CompanyProfile& value);
std::string toJson(const ReportTemplate& value);
std::string toJson(const std::vector<ReportTemplate>& value);

template <class T>
std::optional<T> fromJson(std::string_view text);

template <> std::optional<Report> fromJson<Report>(std::string_view text);
template <> std::optional<ReportSettings> fromJson<ReportSettings>(std::string_view text);
template <> std::optional<ReportSection> fromJson<ReportSection>(std::string_view text);
template <> std::optional<ReportPhoto> fromJson<ReportPhoto>(std::string_view text);
template <> std::optional<PhotoPair> fromJson<PhotoPair>(std::string_view text);
template <> std::optional<PhotoMeta> fromJson<PhotoMeta>(std::string_view text);
template <> std::optional<GPSPoint> fromJson<GPSPoint>(std::string_view text);
template <> std::optional<CompanyProfile> fromJson<CompanyProfile>(std::string_view text);
template <> std::optional<ReportTemplate> fromJson<ReportTemplate>(std::string_view text);
template <> std::optional<std::vector<ReportTemplate>> fromJson<std::vector<ReportTemplate>>(std::string_view text);

}  // namespace lumograph::json
