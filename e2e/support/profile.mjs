// The profile area in the real window: the member whose favourites the sandbox seeds.

/** The member whose favourites the sandbox seeds, and the phone they sign in with. */
export const FAVORITES_PHONE = '13500001111';
export const FAVORITES_MEMBER_ID = '10006';
