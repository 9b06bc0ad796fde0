// Relationship parts (_rels/*.rels) of a zip package with their types, for readers that pick parts by type.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

struct ZipRelationship {
  std::string id;
  std::string type;    // the full type URI
  std::string target;  // part name from the package root, without a leading "/"
};

// Parses the relationships of `sourcePart` (the part the _rels file belongs to; "" for the package itself)
// from the XML text of its _rels part. External targets are left out. Throws a std::exception (orcus's parse
// errors, MalformedXml) on broken XML.
std::vector<ZipRelationship> parseZipRelationships(std::string xml, const std::string& sourcePart);

// The name of the _rels part of `part` ("xl/workbook.xml" -> "xl/_rels/workbook.xml.rels").
std::string relationshipsPartOf(const std::string& part);

// Whether a relationship type URI ends in the given last segment ("officeDocument", "worksheet").
bool relationshipTypeIs(const std::string& type, std::string_view lastSegment);

}  // namespace tarvelin
