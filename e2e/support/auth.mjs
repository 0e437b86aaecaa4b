// The auth area in the real window: signing in through the sign-in card, with the sandbox
// playing the phone.
import { waitFor } from './processes.mjs';

/** Page-side expression: the footer's id line, or '' while nobody is signed in. */
export const footerIdLine = `(document.querySelector('.sidebar-footer .account small')?.innerText ?? '')`;

/** Asks for a code for `phone`, reads it from the sandbox and signs in with it. */
export async function signInBySms(session, sandbox, phone) {
  const phoneInput = await session.waitFor('.login-panel input[name="phone"]');
  await phoneInput.clear();
  await phoneInput.type(phone);
  // A code sent to the number before (by an earlier test) is not the one this click asks for.
  const lastCode = async () => {
    const answer = await sandbox.control('GET', `/sandbox/sms/last?phone=${phone}`);
    return answer.status === 200 ? answer.json : null;
  };
  const earlier = await lastCode();
  await (await session.find('.login-code-button')).click();
  const sent = await waitFor(
    async () => {
      const last = await lastCode();
      return last && last.sent_at !== earlier?.sent_at && last;
    },
    { what: `a new code sent to ${phone}` },
  );
  await (await session.find('.login-panel input[name="code"]')).type(sent.code);
  await (await session.find('.login-submit')).click();
}

/** The sandbox's seeded member: signed in from the profile screen, answered once the footer
 *  shows the member's id. */
export const SEEDED_PHONE = '13800138000';
export const SEEDED_MEMBER_ID = '10001';

export async function signInSeededMember(session, sandbox) {
  await session.execute(`location.hash = '#/profile';`);
  await signInBySms(session, sandbox, SEEDED_PHONE);
  await session.waitUntil(`${footerIdLine} === 'ID ${SEEDED_MEMBER_ID}'`, { timeout: 10000 });
}
