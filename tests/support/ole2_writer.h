// Writes OLE2 compound files with one stream of given bytes through libgsf, for tests and fuzz targets that
// build BIFF record streams by hand.
#pragma once

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>

#include <string>

namespace tarvelin::testing {

inline bool writeOle2(const std::string& path, const std::string& streamName, const std::string& bytes) {
  gsf_init();
  GError* error = nullptr;
  GsfOutput* file = gsf_output_stdio_new(path.c_str(), &error);
  if (!file) {
    if (error) g_error_free(error);
    return false;
  }
  GsfOutfile* ole = gsf_outfile_msole_new(file);
  GsfOutput* stream = gsf_outfile_new_child(ole, streamName.c_str(), FALSE);
  gsf_output_write(stream, bytes.size(), reinterpret_cast<const guint8*>(bytes.data()));
  gsf_output_close(stream);
  g_object_unref(stream);
  gsf_output_close(GSF_OUTPUT(ole));
  g_object_unref(ole);
  g_object_unref(file);
  return true;
}

// One BIFF record: type, length, data.
inline std::string biffRecord(uint16_t type, const std::string& data) {
  std::string r;
  r.push_back(static_cast<char>(type & 0xFF));
  r.push_back(static_cast<char>(type >> 8));
  r.push_back(static_cast<char>(data.size() & 0xFF));
  r.push_back(static_cast<char>((data.size() >> 8) & 0xFF));
  return r + data;
}

}  // namespace tarvelin::testing
