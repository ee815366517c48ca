#include <gtest/gtest.h>

#include "platform/link_address.h"

TEST(LinkAddress, MailKeepsOnlyRecipientsSubjectAndBody) {
  struct Case {
    const char* address;
    const char* kept;
  };
  const Case cases[] = {
      {"http://example.com/a?b=c#d", "http://example.com/a?b=c#d"},
      {"HTTPS://example.com", "HTTPS://example.com"},
      {"mailto:reader@example.com", "mailto:reader@example.com"},
      {"mailto:a@example.com?attach=/etc/passwd", "mailto:a@example.com"},
      {"mailto:a@example.com?subject=Hi&attach=%2Fetc%2Fpasswd&body=Text", "mailto:a@example.com?subject=Hi&body=Text"},
      {"MailTo:a@example.com?ATTACHMENT=x&CC=b@example.com&Bcc=c@example.com",
       "MailTo:a@example.com?CC=b@example.com&Bcc=c@example.com"},
      {"mailto:?to=a@example.com&%61ttach=/etc/passwd&%53ubject=x", "mailto:?to=a@example.com&%53ubject=x"},
      {"mailto:a@example.com?attach", "mailto:a@example.com"},
      {"mailto:a@example.com?body=x#attach=/etc/passwd", "mailto:a@example.com?body=x"},
      {"mailto:a@example.com?&&subject=x&", "mailto:a@example.com?subject=x"},
      {"javascript:alert(1)", ""},
      {"file:///etc/passwd", ""},
      {"ftp://example.com", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::FollowableLinkAddress(c.address), c.kept) << c.address;
}
