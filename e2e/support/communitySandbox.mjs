// The sandbox's community controls that the tests and the benchmark steer.

/** Adds `count` generated posts to the board. */
export async function addGeneratedPosts(sandbox, count) {
  const answer = await sandbox.control('POST', '/sandbox/community/generate', { count });
  if (answer.status !== 200) throw new Error(`the sandbox did not add posts: ${answer.status} ${answer.text}`);
  return answer.json;
}
