// The update button and its prompts.
export default {
  'zh-Hans': {
    action: '更新',
    available: '发现新版本 {version}。',
    installPrompt: '是否立即更新并重新启动应用？',
    latest: '当前已是最新版本。',
    checkFailed: '无法检查更新，请稍后重试。',
    installFailed: '更新安装失败，请稍后重试。',
    packageManager: '此应用通过系统的软件包管理器更新，请使用软件包管理器安装新版本。',
  },
  ko: {
    action: '업데이트',
    available: '새 버전 {version}이 있습니다.',
    installPrompt: '지금 업데이트하고 앱을 다시 시작할까요?',
    latest: '현재 최신 버전을 사용 중입니다.',
    checkFailed: '업데이트를 확인하지 못했습니다. 잠시 후 다시 시도해 주세요.',
    installFailed: '업데이트를 설치하지 못했습니다. 잠시 후 다시 시도해 주세요.',
    packageManager: '이 앱은 시스템 패키지 관리자를 통해 업데이트됩니다. 패키지 관리자로 새 버전을 설치해 주세요.',
  },
};
