#include "one_page_pdf.h"

#include <cstdio>
#include <fstream>

namespace fs = std::filesystem;

namespace bench {

bool WriteOnePagePdf(const fs::path& out, const std::string& resources, const std::string& content,
                     const std::vector<PdfObject>& objects) {
  std::vector<PdfObject> all = {
      {"<< /Type /Catalog /Pages 2 0 R >>", "", false},
      {"<< /Type /Pages /Kids [3 0 R] /Count 1 >>", "", false},
      {"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources " + resources + " /Contents 4 0 R >>", "",
       false},
      {"<< >>", content, true}};
  all.insert(all.end(), objects.begin(), objects.end());
  std::ofstream file(out, std::ios::binary);
  std::string head = "%PDF-1.5\n%\xE2\xE3\xCF\xD3\n";
  file << head;
  size_t at = head.size();
  std::vector<size_t> offsets;
  for (size_t i = 0; i < all.size(); ++i) {
    offsets.push_back(at);
    std::string text = std::to_string(i + 1) + " 0 obj\n";
    std::string dictionary = all[i].dictionary;
    if (all[i].stream) {
      dictionary.insert(dictionary.size() - 2, " /Length " + std::to_string(all[i].data.size()) + " ");
      text += dictionary + "\nstream\n" + all[i].data + "\nendstream\nendobj\n";
    } else {
      text += dictionary + "\nendobj\n";
    }
    file << text;
    at += text.size();
  }
  file << "xref\n0 " << all.size() + 1 << "\n0000000000 65535 f \n";
  char line[32];
  for (size_t offset : offsets) {
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    file << line;
  }
  file << "trailer << /Size " << all.size() + 1 << " /Root 1 0 R >>\nstartxref\n" << at << "\n%%EOF\n";
  return bool(file);
}

}  // namespace bench
