// Stands in for the auth store in the orders screen's tests; kept apart so that the mock does not
// load the rules it is mocked for.
import { reactive } from 'vue';

export const auth = reactive({
  initialized: true,
  isAuthenticated: true,
  user: { id: '7', displayName: '金小明', avatar: '' } as { id: string; displayName: string; avatar: string } | null,
});
