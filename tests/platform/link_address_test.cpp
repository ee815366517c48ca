#include <gtest/gtest.h>

#include "platform/link_address.h"

// What a mail program could read as an attachment never survives, however it is spelled; recipients,
// subject and body do, encoded so that no separator hides inside a value.
TEST(LinkAddress, MailKeepsOnlyRecipientsSubjectAndBody) {
  struct Case {
    const char* address;
    const char* kept;
  };
  const Case cases[] = {
      // Good addresses.
      {"http://example.com/a?b=c#d", "http://example.com/a?b=c#d"},
      {"HTTPS://example.com", "HTTPS://example.com"},
      {"mailto:reader@example.com", "mailto:reader@example.com"},
      {"mailto:a@example.com,b.c+d@mail.example.org", "mailto:a@example.com,b.c%2Bd@mail.example.org"},
      {"mailto:a@example.com?subject=Hello%20there&body=Line%201%0D%0ALine%202",
       "mailto:a@example.com?subject=Hello%20there&body=Line%201%0D%0ALine%202"},
      {"mailto:?to=a@example.com&cc=b@example.com&bcc=c@example.com&subject=x",
       "mailto:?to=a@example.com&cc=b@example.com&bcc=c@example.com&subject=x"},
      {"MailTo:a@example.com?ATTACHMENT=x&CC=b@example.com&Bcc=c@example.com",
       "mailto:a@example.com?cc=b@example.com&bcc=c@example.com"},
      {"mailto:a@example.com?subject=Tom & Jerry; again?&body=x", "mailto:a@example.com?subject=Tom%20&body=x"},
      {"mailto:a@example.com?subject=Tom%20%26%20Jerry%3B%20again%3F",
       "mailto:a@example.com?subject=Tom%20%26%20Jerry%3B%20again%3F"},
      {"mailto:a@example.com?subject=%E2%82%AC", "mailto:a@example.com?subject=%E2%82%AC"},
      // A field that attaches a file, in every disguise.
      {"mailto:a@example.com?attach=/etc/passwd", "mailto:a@example.com"},
      {"mailto:a@example.com?attach", "mailto:a@example.com"},
      {"mailto:a@example.com?subject=Hi&attach=%2Fetc%2Fpasswd&body=Text", "mailto:a@example.com?subject=Hi&body=Text"},
      {"mailto:a@example.com;attach=/etc/passwd", "mailto:a@example.com"},
      {"mailto:a@example.com?subject=x?attach=/etc/passwd", "mailto:a@example.com?subject=x"},
      {"mailto:a@example.com??attach=/etc/passwd?body=y", "mailto:a@example.com?body=y"},
      {"mailto:a@example.com%3Fattach=/etc/passwd", "mailto:"},
      {"mailto:a@example.com%3fattach%3d%2fetc%2fpasswd?subject=x", "mailto:?subject=x"},
      {"mailto:?to=a@example.com%3Fattach=/etc/passwd&to=b@example.com", "mailto:?to=b@example.com"},
      {"mailto:?to=a@example.com&%61ttach=/etc/passwd&%53ubject=x", "mailto:?to=a@example.com&subject=x"},
      {"mailto:a@example.com?ATTACH=/etc/passwd&Attachment=%2Fetc%2Fshadow", "mailto:a@example.com"},
      {"mailto:a@example.com?subject=x%26attach%3D%2Fetc%2Fpasswd",
       "mailto:a@example.com?subject=x%26attach%3D%2Fetc%2Fpasswd"},
      {"mailto:a@example.com?body=x#attach=/etc/passwd", "mailto:a@example.com?body=x"},
      {"mailto:a@example.com?&&subject=x&", "mailto:a@example.com?subject=x"},
      // A header smuggled into the subject stays in its line.
      {"mailto:a@example.com?subject=x%0D%0ABcc:%20c@example.com",
       "mailto:a@example.com?subject=x%20%20Bcc%3A%20c%40example.com"},
      // Recipients that are not plain addresses.
      {"mailto:Reader%20%3Ca@example.com%3E", "mailto:"},
      {"mailto:a@@example.com,b@example..com,@example.com,a@", "mailto:"},
      // Other schemes.
      {"javascript:alert(1)", ""},
      {"file:///etc/passwd", ""},
      {"ftp://example.com", ""},
      {"mailto", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::FollowableLinkAddress(c.address), c.kept) << c.address;
}
