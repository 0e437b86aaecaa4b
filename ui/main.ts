// Start-up: the catalogs first, then the root component with the stores, the catalogs and the
// router, then the mount.
import { i18n } from './i18n';
import { createApp } from 'vue';
import { createPinia } from 'pinia';
import App from './App.vue';
import { createAppRouter } from './router';
import './styles/main.css';
import './styles/areaSheets';

const app = createApp(App);
app.use(createPinia());
app.use(i18n);
app.use(createAppRouter());
app.mount('#app');
